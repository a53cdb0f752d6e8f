// sim/world.cpp — the simulated host's scene: bodies, vessel records and their lookup, error and event records.
#include "sim/world.h"

#include <cstdio>
#include <cstring>

#include "sim/sim.h"

namespace sim::detail {

World& W() {
    static World world;
    return world;
}

static void Append(std::vector<std::string>& list, const std::string& text) {
    // With kLimit 1048576, the call that finds 1048576 entries erases the oldest 524288 and then
    // appends, leaving 524289.
    constexpr size_t kLimit = 1u << 20;
    if (list.size() >= kLimit) list.erase(list.begin(), list.begin() + kLimit / 2);
    list.push_back(text);
}

void Error(const std::string& text) { Append(W().errors, text); }
void Event(const std::string& text) { Append(W().events, text); }

// Besides HostLog(), each line goes to standard error with a "host: " prefix and is flushed at
// once.
void Log(const std::string& text) {
    Append(W().log, text);
    std::fprintf(stderr, "host: %s\n", text.c_str());
    std::fflush(stderr);
}

Body* FindBody(const void* handle) {
    for (Body& b : W().bodies)
        if (&b == handle) return &b;
    return nullptr;
}

Body* BodyByName(const char* name) {
    if (!name) return nullptr;
    for (Body& b : W().bodies)
        if (hostrules::SameName(b.name, name)) return &b;
    return nullptr;
}

// The known set is checked before the cast, so an arbitrary pointer is never treated as a record;
// dead records stay known until Reset.
Record* AnyRecord(const void* handle) {
    if (!handle || !W().known.count(handle)) return nullptr;
    return static_cast<Record*>(const_cast<void*>(handle));
}

// A null handle gives null without an error; a non-null handle of no record records "<what> on
// unknown vessel handle".
Record* Live(const void* handle, const char* what) {
    Record* r = AnyRecord(handle);
    if (!r) {
        if (handle) Error(std::string(what) + " on unknown vessel handle");
        return nullptr;
    }
    if (!r->alive) {
        Error(std::string(what) + " on deleted vessel " + r->name);
        return nullptr;
    }
    return r;
}

Record* ByName(const char* name) {
    if (!name) return nullptr;
    for (Record* r : W().vessels)
        if (hostrules::SameName(r->name.c_str(), name)) return r;
    return nullptr;
}

// Exact, case-sensitive comparison over live vessels only, so a deleted vessel's name is free to
// match again.
Record* ByExactName(const char* name) {
    if (!name) return nullptr;
    for (Record* r : W().vessels)
        if (r->name == name) return r;
    return nullptr;
}

// The interface is built with the record's address, which is also the OBJHANDLE; a zero-port
// vessel still gets one Port allocated, but portCount 0 keeps it out of every port loop.
Record* NewRecord(const std::string& name, const std::string& cls, Body* body, UINT ports) {
    World& w = W();
    auto owned = std::make_unique<Record>();
    Record* r = owned.get();
    r->iface = std::make_unique<VESSEL>(r);
    r->name = name;
    r->cls = cls;
    r->body = body;
    r->serial = w.nextSerial++;
    r->portCount = ports;
    r->ports.reset(new Port[ports ? ports : 1]);
    for (UINT i = 0; i < ports; ++i) r->ports[i].owner = r;
    w.known.insert(r);
    w.all.push_back(std::move(owned));
    w.vessels.push_back(r);
    if (!w.focus) w.focus = r;
    return r;
}

// The focus is set before the callback, so the module sees the new focus if it asks; no callback
// when it is unchanged.
void ChangeFocus(Record* r) {
    World& w = W();
    Record* old = w.focus;
    if (old == r) return;
    w.focus = r;
    if (w.callbacks.focusChanged) w.callbacks.focusChanged(r, old);
}

// Ports are unlinked first, without undock events; the record stays in all and known, so its
// handle is recognised as deleted until Reset.
void DeleteRecord(Record* r, bool notify) {
    World& w = W();
    for (UINT i = 0; i < r->portCount; ++i) Unlink(r, i, false);
    r->alive = false;
    r->iface.reset();
    for (size_t i = 0; i < w.vessels.size(); ++i)
        if (w.vessels[i] == r) {
            w.vessels.erase(w.vessels.begin() + static_cast<long>(i));
            break;
        }
    if (w.focus != r) return;
    // The focus passes to the first remaining vessel in index order, or to none when the list is
    // empty.
    Record* next = w.vessels.empty() ? nullptr : w.vessels.front();
    if (notify) ChangeFocus(next);
    else w.focus = next;
}

// referenceBody and flightStatus come from the record, not the stored status, so they always match
// body and landed.
void FillStatus(const Record* r, VESSELSTATUS& out) {
    out = r->status;
    out.referenceBody = r->body;
    out.flightStatus = r->landed ? 1 : 0;
}

// Example: a state whose referenceBody is a vessel handle finds no body, so r->body stays and the
// stored referenceBody is reset to it.
void ApplyStatus(Record* r, const VESSELSTATUS& in) {
    Body* body = FindBody(in.referenceBody);
    r->status = in;
    if (body) r->body = body;
    r->status.referenceBody = r->body;
}

void Rest(Record* r) {
    r->landed = true;
    r->status.velocity = VECTOR3{0, 0, 0};
    r->status.angularVelocity = VECTOR3{0, 0, 0};
}

// Both ports point at each other; self-docking, a deleted vessel, or an out-of-range or occupied
// port is refused with nothing changed.
bool Link(Record* a, UINT pa, Record* b, UINT pb) {
    if (!a || !b || a == b || !a->alive || !b->alive) return false;
    if (pa >= a->portCount || pb >= b->portCount) return false;
    if (a->ports[pa].partner || b->ports[pb].partner) return false;
    a->ports[pa].partner = b;
    a->ports[pa].partnerPort = pb;
    b->ports[pb].partner = a;
    b->ports[pb].partnerPort = pa;
    return true;
}

bool Unlink(Record* r, UINT port, bool record) {
    if (port >= r->portCount || !r->ports[port].partner) return false;
    Port& p = r->ports[port];
    Port& other = p.partner->ports[p.partnerPort];
    other.partner = nullptr;
    other.partnerPort = 0;
    p.partner = nullptr;
    p.partnerPort = 0;
    if (record) Event("undock " + r->name + " " + std::to_string(port));
    return true;
}

}  // namespace sim::detail
