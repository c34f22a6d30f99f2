#include "platform/frontend/terminal/control_layout.h"

#include <algorithm>
#include <cstdlib>

namespace terminal {

int Column(int x) {
    return x >= 0 ? (x + kCellWidth / 2) / kCellWidth : -((-x + kCellWidth / 2) / kCellWidth);
}

int Row(int y) {
    return y >= 0 ? (y + kCellHeight / 2) / kCellHeight : -((-y + kCellHeight / 2) / kCellHeight);
}

CellRect Cells(const win::RECT& r) {
    CellRect c{Column(r.left), Row(r.top), Column(r.right), Row(r.bottom)};
    c.right = std::max(c.right, c.left + 1);
    c.bottom = std::max(c.bottom, c.top + 1);
    return c;
}

namespace {

using win::tree::WindowView;

// The row holding pixel y.
int RowOf(int y) {
    return y >= 0 ? y / kCellHeight : -((-y + kCellHeight - 1) / kCellHeight);
}

bool IsGroupBox(const WindowView& v) {
    return v.className == "button" && (v.style & 0xF) == win::BS_GROUPBOX;
}

// A control drawn over the cells of its whole rectangle, whatever its height.
bool IsArea(const WindowView& v) {
    uint32_t kind = v.style & 0xF;
    return IsGroupBox(v) || (v.className == "edit" && (v.style & win::ES_MULTILINE) != 0) ||
           (v.className == "static" && kind != win::SS_LEFT && kind != win::SS_CENTER &&
            kind != win::SS_RIGHT && kind != win::SS_LEFTNOWORDWRAP);
}

struct Placed {
    const WindowView* view;
    CellRect cells;
    bool oneLine;
    int middle;  // pixels
};

// Middles (pixels) that share a row, and the row they get.
struct RowGroup {
    int first, last;
    int row;
    int centre() const { return (first + last) / 2; }
};

std::vector<RowGroup> GroupRows(std::vector<int> middles) {
    std::sort(middles.begin(), middles.end());
    std::vector<RowGroup> groups;
    for (int m : middles) {
        if (groups.empty() || m - groups.back().first >= kCellHeight / 2) {
            groups.push_back(RowGroup{m, m, 0});
        } else {
            groups.back().last = m;
        }
    }
    // Runs of three or more rows at one pitch (within a pixel or two) keep it in cells: the
    // step in rows from each row of a run to the next (0 outside runs).
    constexpr int kSamePitch = 2;
    std::vector<int> runStep(groups.size(), 0);
    for (std::size_t i = 0; i + 2 < groups.size();) {
        int pitch = groups[i + 1].centre() - groups[i].centre();
        std::size_t j = i + 1;
        while (j + 1 < groups.size() &&
               std::abs(groups[j + 1].centre() - groups[j].centre() - pitch) <= kSamePitch) {
            ++j;
        }
        if (j - i < 2) {
            ++i;
            continue;
        }
        for (std::size_t k = i + 1; k <= j; ++k) {
            runStep[k] = std::max(1, pitch / kCellHeight);
        }
        i = j;
    }
    // Each row from the one above it: in a run by its step; rows less than two cells apart by
    // their distance rounded to whole rows (lines of one text stay together); others where
    // their middle is, below the row above.
    for (std::size_t k = 0; k < groups.size(); ++k) {
        RowGroup& g = groups[k];
        g.row = RowOf(g.centre());
        if (k == 0) {
            continue;
        }
        int above = groups[k - 1].row;
        int gap = g.centre() - groups[k - 1].centre();
        if (runStep[k] > 0) {
            g.row = above + runStep[k];
        } else if (gap < 2 * kCellHeight) {
            g.row = above + std::max(1, (gap + kCellHeight / 2) / kCellHeight);
        } else {
            g.row = std::max(g.row, above + 1);
        }
    }
    return groups;
}

bool Inside(const win::RECT& outer, int x, int y) {
    return x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom;
}

}  // namespace

std::map<win::HWND, CellRect> LayOutControls(const std::vector<SceneControl>& controls) {
    std::vector<Placed> placed;
    std::vector<int> middles;
    for (const SceneControl& c : controls) {
        const WindowView& v = c.view;
        if (!v.visible) {
            continue;
        }
        int height = v.screenRect.bottom - v.screenRect.top;
        Placed p{&v, Cells(v.screenRect), height < 2 * kCellHeight && !IsArea(v),
                 (v.screenRect.top + v.screenRect.bottom) / 2};
        if (p.oneLine) {
            middles.push_back(p.middle);
        }
        placed.push_back(p);
    }
    std::vector<RowGroup> rows = GroupRows(middles);
    for (Placed& p : placed) {
        if (!p.oneLine) {
            continue;
        }
        for (const RowGroup& g : rows) {
            if (p.middle >= g.first && p.middle <= g.last) {
                p.cells.top = g.row;
                p.cells.bottom = g.row + 1;
            }
        }
    }
    // Inside a group box: within the cells its frame leaves free.
    for (const Placed& box : placed) {
        if (!IsGroupBox(*box.view)) {
            continue;
        }
        CellRect inner{box.cells.left + 1, box.cells.top + 1, box.cells.right - 1,
                       box.cells.bottom - 1};
        if (inner.width() < 1 || inner.height() < 1) {
            continue;
        }
        for (Placed& p : placed) {
            const win::RECT& r = p.view->screenRect;
            if (&p == &box || IsGroupBox(*p.view) ||
                !Inside(box.view->screenRect, (r.left + r.right) / 2, p.middle)) {
                continue;
            }
            CellRect& c = p.cells;
            c.left = std::clamp(c.left, inner.left, inner.right - 1);
            c.right = std::clamp(c.right, c.left + 1, inner.right);
            if (p.oneLine) {
                c.top = std::clamp(c.top, inner.top, inner.bottom - 1);
                c.bottom = c.top + 1;
            } else {
                c.top = std::clamp(c.top, inner.top, inner.bottom - 1);
                c.bottom = std::clamp(c.bottom, c.top + 1, inner.bottom);
            }
        }
    }
    std::map<win::HWND, CellRect> cells;
    for (const Placed& p : placed) {
        cells[p.view->handle] = p.cells;
    }
    return cells;
}

}  // namespace terminal
