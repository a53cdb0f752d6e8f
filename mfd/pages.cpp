// mfd/pages.cpp — the table of open pages, so that closing one of several leaves the console with the others.
#include "core/state.h"
#include "mfd/flotilla_mfd.h"

namespace flotilla {
namespace {

FlotillaMFD* openPages[kPageSlots];  // null: the slot is free

}  // namespace

void ResetPages() {
    for (FlotillaMFD*& p : openPages) p = nullptr;
    consoleMfd = nullptr;
}

// A page beyond the table's room still gets the console; it is only not found again once another closes.
void PageOpened(FlotillaMFD* page) {
    if (!page) return;
    for (FlotillaMFD*& p : openPages) {
        if (p) continue;
        p = page;
        break;
    }
    consoleMfd = page;
}

void PageClosed(FlotillaMFD* page) {
    for (FlotillaMFD*& p : openPages)
        if (p == page) p = nullptr;
    if (consoleMfd == page) {
        consoleMfd = nullptr;
        consoleMfd = AnyOpenPage();
    }
}

FlotillaMFD* AnyOpenPage() {
    if (consoleMfd) return consoleMfd;
    for (FlotillaMFD* p : openPages)
        if (p) return p;
    return nullptr;
}

}  // namespace flotilla
