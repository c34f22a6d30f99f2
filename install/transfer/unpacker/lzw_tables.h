// The dictionary of the packed stream: the code table (prefix and suffix of every entry) and the
// link table (child counts and the reuse list). The decoder and the packer keep these tables by
// the same steps; which slot a new entry takes is part of the stream format.
#pragma once

#include <array>
#include <cstdint>

#include "install/format/packed_stream.h"

namespace lzw {

using install::format::kCodeBits;
using install::format::kEndCode;
using install::format::kFirstLiteral;
using install::format::kFirstSlot;
using install::format::kLastLiteral;
using install::format::kLastSlot;
using install::format::kMaxStringLength;
using install::format::kSlotCount;
using install::format::kTableSize;
// Codes between two runs of the message pump in the unpacker.
inline constexpr int kCodesPerPump = 2049;

// Both tables, with the steps that assign slots. These operations assume a well-formed table
// state (every index they meet lies in 0..4095); the decoder checks the state itself before it
// uses them and handles damaged states separately.
struct LzwTables {
    // Code table: prefix is the code of the string an entry extends, suffix the literal code
    // (1 to 256) of the byte it adds; 0 until written.
    std::array<int16_t, kTableSize> prefix;
    std::array<int16_t, kTableSize> suffix;
    // Link table. Entry 0 anchors the reuse list: next[0] is its newest entry, link[0] its
    // oldest. For a slot on the reuse list, link is the neighbour towards the newest end and next
    // the neighbour towards the oldest end; for a slot with children, link is minus the number of
    // children; for a literal, link is minus one minus the number of children. Unassigned slots
    // form the free chain through next.
    std::array<int16_t, kTableSize> next;
    std::array<int16_t, kTableSize> link;
    int16_t freeSlot;  // head of the free chain, -1 once it is used up

    void Reset() {
        prefix.fill(0);
        suffix.fill(0);
        link.fill(0);
        next.fill(0);
        for (int i = kFirstLiteral; i <= kLastLiteral; ++i) {
            link[i] = -1;
        }
        for (int i = kFirstSlot; i < kLastSlot; ++i) {
            next[i] = static_cast<int16_t>(i + 1);
        }
        next[kLastSlot] = -1;
        freeSlot = kFirstSlot;
    }

    // The slot that TakeSlot would choose, without changing anything.
    int PeekSlot() const { return freeSlot != -1 ? freeSlot : link[0]; }

    // Chooses the slot for the entry a code makes: the next free slot, or else the oldest entry
    // on the reuse list, whose old prefix loses a child (and joins the reuse list when that was
    // its last). The old prefix and suffix stay in the code table.
    int TakeSlot() {
        if (freeSlot != -1) {
            const int n = freeSlot;
            freeSlot = next[n];
            return n;
        }
        const int n = link[0];
        const int t = link[n];
        link[0] = static_cast<int16_t>(t);
        next[t] = 0;
        const int p = prefix[n];
        link[p] = static_cast<int16_t>(link[p] + 1);
        if (link[p] == 0) {
            PushNewest(p);
        }
        return n;
    }

    // Gives code c one more child, taking it off the reuse list if it was childless.
    void AddChild(int c) {
        if (link[c] < 0) {
            link[c] = static_cast<int16_t>(link[c] - 1);
            return;
        }
        const int a = next[c];
        const int b = link[c];
        link[a] = static_cast<int16_t>(b);
        next[b] = static_cast<int16_t>(a);
        link[c] = -1;
    }

    // Makes slot n the entry that extends code c, newest on the reuse list.
    void Attach(int n, int c) {
        PushNewest(n);
        prefix[n] = static_cast<int16_t>(c);
    }

  private:
    void PushNewest(int e) {
        const int h = next[0];
        next[0] = static_cast<int16_t>(e);
        link[e] = 0;
        link[h] = static_cast<int16_t>(e);
        next[e] = static_cast<int16_t>(h);
    }
};

}  // namespace lzw
