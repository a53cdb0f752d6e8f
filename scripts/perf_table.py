#!/usr/bin/env python3
"""scripts/perf_table.py — turns the results of scripts/perf.sh (benchmark JSON, size/nm output, heaptrack
stacks, all listed in manifest.tsv with their commands) into docs/performance.md on standard output."""

import json
import os
import platform
import re
import subprocess
import sys

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Results:
    def __init__(self, folder):
        self.folder = folder
        self.files = {}
        self.commands = {}
        with open(os.path.join(folder, "manifest.tsv")) as f:
            for line in f:
                ident, name, command = line.rstrip("\n").split("\t", 2)
                self.files[ident] = os.path.join(folder, name)
                self.commands[ident] = command
        self.json = {}

    def has(self, ident):
        return ident in self.files and os.path.exists(self.files[ident])

    def bench(self, ident):
        if ident not in self.json:
            with open(self.files[ident]) as f:
                self.json[ident] = json.load(f)
        return self.json[ident]

    def median(self, ident, run_name):
        """The median aggregate of one benchmark, or its only run."""
        found = None
        for b in self.bench(ident)["benchmarks"]:
            if b.get("run_name") != run_name:
                continue
            if b.get("aggregate_name") == "median":
                return b
            if b.get("run_type") == "iteration" and found is None:
                found = b
        if found is None:
            raise KeyError(f"{run_name} not in {ident}")
        return found

    def runs(self, ident, run_name):
        """Every repetition of one benchmark (no aggregates)."""
        return [b for b in self.bench(ident)["benchmarks"]
                if b.get("run_name") == run_name and b.get("run_type") == "iteration"]

    def text(self, ident):
        with open(self.files[ident]) as f:
            return f.read()

    def cmd(self, ident):
        return "`" + self.commands[ident].replace("|", "\\|") + "`"


def ns(entry, key="real_time"):
    return entry[key] * UNIT_NS[entry.get("time_unit", "ns")]


def fmt_ns(value):
    if value is None:
        return "—"
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("µs", 1e3)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value:.3g} ns"


def fmt_ms(value):
    return fmt_ns(value * 1e6)


def worst(entries, counter):
    return max(e[counter] for e in entries)


def machine(results):
    model = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    cores = os.cpu_count()
    ctx = results.bench("idle")["context"]
    try:
        compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    except (OSError, IndexError):
        compiler = "unknown"
    loads = [results.bench(i)["context"].get("load_avg", [0])[0] for i in results.files
             if results.files[i].endswith(".json")]
    return [
        f"- Date of the runs: {ctx.get('date', 'unknown')}",
        f"- Machine: {cores} cores (`nproc`), {model} (`/proc/cpuinfo`), {ctx.get('mhz_per_cpu', '?')} MHz, "
        f"Linux {platform.release()}",
        f"- Compiler: {compiler}; module and benchmarks built with `-DCMAKE_BUILD_TYPE=Release`",
        f"- Load average (1 min) when the runs started: {min(loads):.2f} to {max(loads):.2f}. The machine is "
        "shared: wall-clock figures include time the thread was preempted, so the CPU time is given beside them.",
    ]


def row(measure, figure, cpu, command):
    return f"| {measure} | {figure} | {cpu} | {command} |"


def cost_rows(r):
    out = ["| Measure | Wall-clock (median) | CPU (median) | Command |", "|---|---|---|---|"]

    def timed(ident, run_name, measure, manual=False):
        b = r.median(ident, run_name)
        out.append(row(measure, fmt_ns(ns(b)), "—" if manual else fmt_ns(ns(b, "cpu_time")), r.cmd(ident)))
        return b

    timed("idle", "BM_IdleFrameDisconnected", "Idle frame, disconnected, no page open")
    timed("idle", "BM_IdleFrameConnected", "Idle frame, connected, no timer fires")
    timed("poll", "BM_FrameWithPoll/0/manual_time", "Frame with a poll, nothing waiting", True)
    b = r.median("poll", "BM_FrameWithPoll/1/manual_time")
    timed("poll", "BM_FrameWithPoll/1/manual_time",
          f"Frame with a poll, {int(b['lines_per_frame'])} lines waiting ({int(b['bytes_per_frame'])} bytes: a "
          f"server PING, a chat line, 2 state messages; {b['log_appends_per_frame']:.0f} console pieces, each a "
          "log append)", True)
    b = r.median("poll", "BM_FrameWithPoll/2/manual_time")
    timed("poll", "BM_FrameWithPoll/2/manual_time",
          f"Frame with a poll, a full read: {int(b['lines_per_frame'])} lines ({int(b['bytes_per_frame'])} bytes: "
          f"a server PING and 16 state messages; {b['log_appends_per_frame']:.0f} console pieces, each a log "
          "append)", True)
    for arg, label in ((0, "no page open"), (1, "page open: console and log")):
        b = r.median("dispatch", f"BM_DispatchLines/{arg}")
        out.append(row(f"DispatchLines, lines per second ({label})", f"{b['items_per_second'] / 1e3:,.0f} k lines/s",
                       fmt_ns(ns(b, "cpu_time")) + " per 12 lines", r.cmd("dispatch")))
    timed("handle", "BM_HandleTelemetryAbsolute", "HandleTelemetry, one absolute state message (applied, 2 console lines)")
    timed("handle", "BM_HandleTelemetryRelative", "HandleTelemetry, one relative state message (applied, 1 console line)")
    timed("send", "BM_SendTelemetry200Vessels",
          "SendTelemetry with 20 remote copies among 200 vessels (relative send: 2 lines, 2 console lines)")
    for kind, label in (("Present", "present"), ("Missing", "missing")):
        guided = r.median("resolve", f"BM_ResolveClass{kind}")
        literal = r.median("resolve", f"BM_LiteralWalk{kind}")
        out.append(row(f"Class resolution, class {label}, 20,000-file tree: module's search",
                       fmt_ns(ns(guided)), fmt_ns(ns(guided, "cpu_time")), r.cmd("resolve")))
        out.append(row(f"Class resolution, class {label}: the literal full walk",
                       fmt_ns(ns(literal)), fmt_ns(ns(literal, "cpu_time")), r.cmd("resolve")))
    for arg, label in ((1, "present"), (0, "missing")):
        b = r.median("ratio", f"BM_ResolveClassRatio/{arg}")
        out.append(row(f"Class resolution, class {label}: literal walk time / module's search time",
                       f"{b['walk_over_guided']:,.0f} ×", "—", r.cmd("ratio")))
    timed("log", "BM_LogPiece", "Log append: one piece (open, append, close of flotilla.log)")
    timed("log", "BM_AddLine", "AddLine: one console text of 3 pieces (scroll-back and 3 log appends)")
    return out


def stall_rows(r):
    out = ["| Scenario | Frames | Longest frame (wall) | 99th percentile (wall) | Longest (CPU) | Command |",
           "|---|---|---|---|---|---|"]
    verdicts = []

    # The network never holds a frame: 60 s of real-time frames at 60 Hz each, worst frame against 2 ms.
    network = [("BM_StallBlackHoledServer", "Server does not answer (full-backlog listener): every frame over 60 s",
                "attempts", "connection attempts"),
               ("BM_StallSlowNameLookup", "Name lookup that takes 5 s and fails: every frame over 60 s",
                "lookups", "lookups"),
               ("BM_StallServerNotReading", "Server accepts and never reads while the module sends: every frame "
                "over 60 s", "connections_lost", "connections lost to a full buffer")]
    for name, label, counter, what in network:
        runs = r.runs("stall_connect", f"{name}/iterations:1")
        frame_max = worst(runs, "max_ms")
        out.append(f"| {label} ({int(sum(e[counter] for e in runs))} {what}; opening the page: "
                   f"{fmt_ms(worst(runs, 'open_page_ms'))}) | {int(sum(e['frames'] for e in runs))} | "
                   f"{fmt_ms(frame_max)} | {fmt_ms(worst(runs, 'p99_ms'))} | {fmt_ms(worst(runs, 'max_cpu_ms'))} | "
                   f"{r.cmd('stall_connect')} |")
        verdicts.append(f"- {label.split(':')[0]}: longest frame {fmt_ms(frame_max)} against its bound of 2 ms — "
                        + ("within it" if frame_max <= 2.0 else "**over it**") + ".")

    labels = {(0, 1): "nested tree (40 × 10 folders × 50 files), class present",
              (0, 0): "nested tree, class missing (becomes deltaglider)",
              (1, 1): "flat tree (20,000 files in config/), class present",
              (1, 0): "flat tree, class missing (becomes deltaglider)"}
    for (flat, present), label in labels.items():
        runs = r.runs("stall_class", f"BM_StallClassResolution/{flat}/{present}/iterations:1")
        create = worst(runs, "create_max_ms")
        resolve = sorted(e["resolve_ms"] for e in runs)[len(runs) // 2]
        out.append(f"| A remote copy appears, {label}: the frame that creates it (module's search alone: "
                   f"{fmt_ms(resolve)}) | {int(sum(e['create_frames'] for e in runs))} | {fmt_ms(create)} | "
                   f"{fmt_ms(worst(runs, 'create_p99_ms'))} | {fmt_ms(worst(runs, 'create_max_cpu_ms'))} | "
                   f"{r.cmd('stall_class')} |")
        ok = create < 1.0
        cpu = worst(runs, "create_max_cpu_ms")
        text = (f"- Class resolution, {label}: the creating frame takes {fmt_ms(create)} ({fmt_ms(cpu)} CPU) — "
                + ("under 1 ms." if ok else f"**over 1 ms**; the module's own search takes {fmt_ms(resolve)} of it"))
        if not ok:
            text += (", the rest is the host's creation of the vessel (the simulated host checks the class file "
                     "with its own walk of config/)" if resolve < create else "")
            if flat and resolve >= 1.0:
                text += (". The search only enumerates the folders on the class's own path, but a folder holding "
                         "thousands of files is read entry by entry, and config/ is read in full for every class "
                         "without a subfolder")
            text += "."
        verdicts.append(text)

    runs = r.runs("stall_peers", "BM_StallNineteenPeers/iterations:1")
    e0 = runs[0]
    frames = int(sum(e["frames"] for e in runs))
    out.append(f"| 19 peers send, poll and ping for 150 s: every frame (per run {int(e0['lines_in'])} lines in; "
               f"{int(e0['lines_out'])} out: {int(e0['out_telemetry'])} telemetry, {int(e0['out_pongs'])} PONGs, "
               f"{int(e0['out_peer_pings'])} peer pings, {int(e0['out_ctcp_replies'])} replies to "
               f"{int(e0['in_ctcp_pings'])} CTCP PINGs; {int(e0['copies'])} copies made) | {frames} | "
               f"{fmt_ms(worst(runs, 'max_ms'))} | {fmt_ms(worst(runs, 'p99_ms'))} | "
               f"{fmt_ms(worst(runs, 'max_cpu_ms'))} | {r.cmd('stall_peers')} |")
    out.append(f"| 19 peers: the frames in which the 0.11 s poll fired | {int(sum(e['poll_frames'] for e in runs))} | "
               f"{fmt_ms(worst(runs, 'poll_max_ms'))} | {fmt_ms(worst(runs, 'poll_p99_ms'))} | "
               f"{fmt_ms(worst(runs, 'poll_max_cpu_ms'))} | {r.cmd('stall_peers')} |")
    out.append(f"| 19 peers: the frames in which a copy was first made (class resolution and creation) | "
               f"{int(sum(e['first_contact_frames'] for e in runs))} | {fmt_ms(worst(runs, 'first_contact_max_ms'))} | "
               f"{fmt_ms(worst(runs, 'first_contact_p99_ms'))} | {fmt_ms(worst(runs, 'first_contact_max_cpu_ms'))} | "
               f"{r.cmd('stall_peers')} |")
    peak, peak_cpu = worst(runs, "max_ms"), worst(runs, "max_cpu_ms")
    over, over_cpu = int(sum(e["over_1ms"] for e in runs)), int(sum(e["over_1ms_cpu"] for e in runs))
    text = f"- 19 peers: the longest of {frames} frames takes {fmt_ms(peak)} wall-clock, {fmt_ms(peak_cpu)} CPU — "
    if peak < 1.0:
        text += "under 1 ms."
    elif over_cpu == 0:
        text += (f"{over} frame{'s' if over != 1 else ''} passed 1 ms on the wall clock, none in CPU time: the "
                 "thread was preempted "
                 "(the machine was busy with other work); the module's own work stays under 1 ms.")
    else:
        text += f"**over 1 ms**: {over} frames on the wall clock, {over_cpu} of them in CPU time."
    verdicts.append(text)
    return out, verdicts


MODULE_ENTRY = ("opcTimestep", "opcDLLInit", "opcDLLExit")
HOST_PREFIXES = ("sim::", "oapi", "VESSEL", "MFD", "Surface", "SetTextColor", "TextOutA")


def heap_by_site(path):
    """Sums a heaptrack flame-graph export by the module function that called out and what it called."""
    sites = {}
    with open(path) as f:
        for line in f:
            stack, _, count = line.rstrip("\n").rpartition(" ")
            frames = stack.split(";")
            idx = [i for i, fr in enumerate(frames) if fr.startswith("flotilla::") or fr in MODULE_ENTRY]
            if not idx:
                continue
            last = idx[-1]
            callee = frames[last + 1] if last + 1 < len(frames) else "(allocator)"
            if callee.startswith(HOST_PREFIXES):
                kind = "host"
            elif "operator new" in callee:
                kind = "module"
            else:
                kind = "libc"
            caller = re.sub(r"\(.*", "", frames[last])
            callee = re.sub(r" \(.*|\(.*", "", callee)
            key = (kind, caller, callee)
            sites[key] = sites.get(key, 0) + int(float(count))
    return sites


def memory_rows(r):
    out = []
    sizes = {}
    for line in r.text("size").splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0].startswith(".") and parts[1].isdigit():
            sizes[parts[0]] = int(parts[1])
    data, bss = sizes.get(".data", 0), sizes.get(".bss", 0)
    out += ["| Measure | Figure | Command |", "|---|---|---|",
            f"| Static data of libflotilla.so: .data + .bss | {data:,} + {bss:,} = {data + bss:,} bytes "
            f"({(data + bss) / 1024:.1f} KiB) | {r.cmd('size')} |"]
    biggest = []
    for line in reversed(r.text("nm").splitlines()):
        parts = line.split(None, 3)
        if len(parts) == 4:
            biggest.append(f"{parts[3]} {int(parts[1]):,}")
    out.append(f"| Largest static objects (bytes) | {'; '.join(biggest[:8])} | {r.cmd('nm')} |")
    if not r.has("heap"):
        out.append("| Heap | not measured (heaptrack missing) | — |")
        return out, []
    allocs = heap_by_site(r.files["heap"])
    peak = heap_by_site(os.path.join(r.folder, "heap-peak.txt"))
    leaked = heap_by_site(os.path.join(r.folder, "heap-leaked.txt"))

    def total(sites, kind):
        return sum(v for k, v in sites.items() if k[0] == kind)

    def listing(kind):
        items = sorted(((v, k) for k, v in allocs.items() if k[0] == kind), reverse=True)
        return "; ".join(f"{k[1]} → {k[2]}: {v:,}" for v, k in items) or "none"

    out.append(f"| Heap the module allocates itself (operator new) | {total(allocs, 'module'):,} allocations: "
               f"{listing('module')}; held at the run's peak: {total(peak, 'module'):,} bytes; not freed at exit: "
               f"{total(leaked, 'module'):,} bytes | {r.cmd('heap')} |")
    out.append(f"| Heap the C library takes on the module's behalf (file and name-lookup buffers) | "
               f"{total(allocs, 'libc'):,} allocations: {listing('libc')}; held at the run's peak: "
               f"{total(peak, 'libc'):,} bytes; not freed at exit: {total(leaked, 'libc'):,} bytes | {r.cmd('heap')} |")
    out.append(f"| Heap of host calls made by the module (the simulated host's vessels and records; not the "
               f"module's) | {total(allocs, 'host'):,} allocations | {r.cmd('heap')} |")
    notes = [f"- The module's own heap is the display object the page's message procedure makes for the host, "
             f"which the host destroys; {total(leaked, 'module'):,} bytes of it are left at exit. The C library's "
             f"allocations are the buffer of each open of flotilla.log (freed by the close in the same call) and "
             f"the name lookup of a connection attempt (freed at once); {total(leaked, 'libc'):,} bytes of them "
             f"are left at exit."]
    return out, notes


def main():
    r = Results(sys.argv[1])
    lines = ["# Performance", "",
             "Generated by `bash scripts/perf.sh` (benchmarks in bench/, Google Benchmark; the table is written by "
             "scripts/perf_table.py). Every row names the command that produced it; benchmark commands run in a "
             "scratch directory, from the repository's root path.", ""]
    lines += machine(r) + [""]
    lines += ["## Costs per frame, per line and per message", "",
              "Micro-benchmarks: the median of the repetitions. \"Frame with a poll\" times one opcTimestep in "
              "which the 0.11 s socket poll fires (every other timer held), with the page open, connected to a "
              "scripted server on 127.0.0.1.", ""]
    lines += cost_rows(r) + [""]
    stalls, verdicts = stall_rows(r)
    lines += ["## Frame stalls", "",
              "Each frame is timed around the module's opcTimestep with a steady clock (wall-clock) and the "
              "thread's CPU clock. The server that does not answer is a listening socket on 127.0.0.1 whose "
              "backlog is full; the 20,000-file trees are made in a scratch directory; the 19 peers are a "
              "scripted server on 127.0.0.1 that feeds the module, frame by frame at 60 frames per second of "
              "virtual time: 6 peers within 15 km thrusting (an absolute and a relative message every 10 s), 13 "
              "far away in server mode (one message every 20 s), a poll every 30 s answered by all within 2.5 s, "
              "a CTCP PING from every peer every 30 s, chat every 5 s and a server PING every 45 s. The figures "
              "are the worst of the repetitions.", ""]
    lines += stalls + ["", "Against \"everything other than the connection attempt stays under 1 ms per frame; "
                           "the connection attempt stays within its bound\":", ""] + verdicts + [""]
    mem, notes = memory_rows(r)
    lines += ["## Memory the module holds", ""] + mem + [""] + notes + [""]
    print("\n".join(lines))


if __name__ == "__main__":
    main()
