/*
 * Computes positions for diagram boxes. FreeGridPoint finds the first grid point not close to any
 * given top-left corner, scanning a square that grows from the grid start. LayeredPositions lays a
 * directed graph out in columns. It drops self-links, out-of-range pairs and duplicate edges, and
 * leaves out edges that close loops, found by a depth-first walk. Each linked node gets a column
 * by longest path, each column is ordered by repeated neighbour-mean sweeps, and shorter columns
 * are centred on the tallest. Nodes without links fill rows below. The helpers run in that order
 * and share only adjacency lists built in LayeredPositions.
 */
#include "ui/system/diagram_placement.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace dorirav {

namespace {

// Grid points are kGridStart + k·kGridStep on both axes, and a point counts as taken when a corner
// lies closer than one step in both x and y.
constexpr double kGridStart = 50;
constexpr double kGridStep = 40;
// Sweeps of the ordering within columns; a few settle most crossings.
constexpr int kOrderingSweeps = 4;

using Adjacency = std::vector<std::vector<int>>;

// The edges that do not close a loop, found by a depth-first walk: an edge
// back to a node still on the walk's path is left out.
std::vector<std::pair<int, int>> AcyclicEdges(int nodeCount, const Adjacency& out) {
    // OnPath marks nodes on the current walk's stack; an edge to one of them closes a loop.
    enum : char { Unvisited, OnPath, Done };
    std::vector<char> state(static_cast<std::size_t>(nodeCount), Unvisited);
    std::vector<std::pair<int, int>> kept;
    struct Frame {
        int node;
        std::size_t next;
    };
    // An explicit stack rather than recursion, so long chains do not deepen the call stack. Each
    // frame keeps the index of its next target to try.
    std::vector<Frame> path;
    for (int root = 0; root < nodeCount; ++root) {
        if (state[static_cast<std::size_t>(root)] != Unvisited) continue;
        path.push_back({root, 0});
        state[static_cast<std::size_t>(root)] = OnPath;
        while (!path.empty()) {
            // The reference is only used before the push_back below, which can reallocate path;
            // from and to are read from it first for that reason.
            Frame& frame = path.back();
            const std::vector<int>& targets = out[static_cast<std::size_t>(frame.node)];
            if (frame.next == targets.size()) {
                state[static_cast<std::size_t>(frame.node)] = Done;
                path.pop_back();
                continue;
            }
            const int from = frame.node;
            const int to = targets[frame.next++];
            const char target = state[static_cast<std::size_t>(to)];
            // With edges 0→1 and 1→0, the walk from 0 keeps 0→1, then at 1 finds 0 still on the
            // path and leaves 1→0 out.
            if (target == OnPath) continue;
            kept.emplace_back(from, to);
            // An edge to a Done node is kept, but that node is not walked again.
            if (target == Unvisited) {
                state[static_cast<std::size_t>(to)] = OnPath;
                path.push_back({to, 0});
            }
        }
    }
    return kept;
}

// Each node's column: 0 for a node nothing feeds, else one more than the
// furthest column feeding it (Kahn's order over the loop-free edges).
std::vector<int> Columns(int nodeCount, const std::vector<std::pair<int, int>>& edges) {
    Adjacency out(static_cast<std::size_t>(nodeCount));
    std::vector<int> incoming(static_cast<std::size_t>(nodeCount), 0);
    for (const auto& [from, to] : edges) {
        out[static_cast<std::size_t>(from)].push_back(to);
        ++incoming[static_cast<std::size_t>(to)];
    }
    // ready is used as a queue, with next as its head. Because the edges have no loops, every node
    // enters it. For edges 0→1, 1→2 and 0→2, node 2 ends in column max(1, 2) = 2.
    std::vector<int> column(static_cast<std::size_t>(nodeCount), 0);
    std::vector<int> ready;
    for (int node = 0; node < nodeCount; ++node)
        if (incoming[static_cast<std::size_t>(node)] == 0) ready.push_back(node);
    for (std::size_t next = 0; next < ready.size(); ++next) {
        const int node = ready[next];
        for (int to : out[static_cast<std::size_t>(node)]) {
            column[static_cast<std::size_t>(to)] =
                std::max(column[static_cast<std::size_t>(to)], column[static_cast<std::size_t>(node)] + 1);
            if (--incoming[static_cast<std::size_t>(to)] == 0) ready.push_back(to);
        }
    }
    return column;
}

// Orders the nodes of each column by the mean row of their neighbours in
// the columns before (sweeping right) or after (sweeping left).
void OrderColumns(std::vector<std::vector<int>>& columns, const Adjacency& in, const Adjacency& out, int nodeCount) {
    // row holds each node's current index within its own column, and is renumbered after every
    // sort.
    std::vector<double> row(static_cast<std::size_t>(nodeCount), 0);
    const auto number = [&](const std::vector<int>& column) {
        for (std::size_t i = 0; i < column.size(); ++i) row[static_cast<std::size_t>(column[i])] = static_cast<double>(i);
    };
    for (const auto& column : columns) number(column);
    std::vector<double> key(static_cast<std::size_t>(nodeCount), 0);
    // The key is the mean row of the given neighbours: neighbours at rows 0 and 3 give 1.5. A node
    // with no neighbours there keeps its own row, and stable_sort keeps equal keys in their
    // present order.
    const auto sweep = [&](std::vector<int>& column, const Adjacency& neighbours) {
        for (int node : column) {
            const std::vector<int>& around = neighbours[static_cast<std::size_t>(node)];
            double sum = 0;
            for (int other : around) sum += row[static_cast<std::size_t>(other)];
            key[static_cast<std::size_t>(node)] =
                around.empty() ? row[static_cast<std::size_t>(node)] : sum / static_cast<double>(around.size());
        }
        std::stable_sort(column.begin(), column.end(), [&](int a, int b) {
            return key[static_cast<std::size_t>(a)] < key[static_cast<std::size_t>(b)];
        });
        // Renumbered at once, so the next column in the sweep sees the new order.
        number(column);
    };
    for (int pass = 0; pass < kOrderingSweeps; ++pass) {
        // Rightward sweeps sort columns 1 to last by their predecessors, and leftward sweeps sort
        // from the last-but-one column down to 0 by their successors. Every kept edge runs to a
        // later column, so those neighbours sit in columns already sorted.
        for (std::size_t c = 1; c < columns.size(); ++c) sweep(columns[c], in);
        for (std::size_t c = columns.size(); c-- > 1;) sweep(columns[c - 1], out);
    }
}

}  // namespace

// Scans down each grid column of a square whose side is limit, then widens the square by one step.
// With one corner at (50, 50): (50, 50) is taken, the square grows to 90, (50, 50) is taken again,
// and (50, 90) is free, since its y distance of 40 is not below the step.
QPointF FreeGridPoint(const std::vector<QPointF>& topLefts) {
    double x = kGridStart;
    double y = kGridStart;
    double limit = kGridStart;
    const auto occupied = [&](double px, double py) {
        return std::any_of(topLefts.begin(), topLefts.end(), [&](const QPointF& corner) {
            return std::abs(corner.x() - px) < kGridStep && std::abs(corner.y() - py) < kGridStep;
        });
    };
    while (occupied(x, y)) {
        y += kGridStep;
        if (y > limit) {
            x += kGridStep;
            y = kGridStart;
            if (x > limit) {
                x = kGridStart;
                limit += kGridStep;
            }
        }
    }
    return {x, y};
}

std::vector<QPointF> LayeredPositions(int nodeCount, const std::vector<std::pair<int, int>>& edges, QPointF origin,
                                      QSizeF spacing) {
    // A negative count is treated as zero and gives an empty result.
    std::vector<QPointF> positions(static_cast<std::size_t>(std::max(nodeCount, 0)));
    if (nodeCount <= 0) return positions;
    Adjacency out(static_cast<std::size_t>(nodeCount));
    Adjacency in(static_cast<std::size_t>(nodeCount));
    std::vector<bool> joined(static_cast<std::size_t>(nodeCount), false);
    for (const auto& [from, to] : edges) {
        // Self-links and pairs outside 0..nodeCount-1 are skipped and do not mark a node as
        // joined, so a node with only a self-link is placed with the loose ones.
        if (from == to || from < 0 || to < 0 || from >= nodeCount || to >= nodeCount) continue;
        out[static_cast<std::size_t>(from)].push_back(to);
        joined[static_cast<std::size_t>(from)] = joined[static_cast<std::size_t>(to)] = true;
    }
    // Duplicate links are removed so they neither repeat edges nor weigh more in the ordering
    // means.
    for (auto& targets : out) {
        std::sort(targets.begin(), targets.end());
        targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    }
    const std::vector<std::pair<int, int>> acyclic = AcyclicEdges(nodeCount, out);
    // in and acyclicOut hold only the kept edges, so the ordering never sees an edge that closes a
    // loop.
    for (const auto& [from, to] : acyclic) in[static_cast<std::size_t>(to)].push_back(from);
    Adjacency acyclicOut(static_cast<std::size_t>(nodeCount));
    for (const auto& [from, to] : acyclic) acyclicOut[static_cast<std::size_t>(from)].push_back(to);

    const std::vector<int> column = Columns(nodeCount, acyclic);
    std::vector<std::vector<int>> columns;
    std::vector<int> loose;
    // Unjoined nodes get no column. Their computed column is ignored, because it is 0 for a node
    // without edges.
    for (int node = 0; node < nodeCount; ++node) {
        if (!joined[static_cast<std::size_t>(node)]) {
            loose.push_back(node);
            continue;
        }
        const auto c = static_cast<std::size_t>(column[static_cast<std::size_t>(node)]);
        if (columns.size() <= c) columns.resize(c + 1);
        columns[c].push_back(node);
    }
    OrderColumns(columns, in, acyclicOut, nodeCount);

    // With tallest 3 and a spacing height of 80, a column of one node gets an offset of 80 and
    // sits level with the middle row.
    std::size_t tallest = 0;
    for (const auto& nodes : columns) tallest = std::max(tallest, nodes.size());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // Shorter columns are centred on the tallest.
        const double offset = static_cast<double>(tallest - columns[c].size()) * spacing.height() / 2;
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            positions[static_cast<std::size_t>(columns[c][r])] =
                QPointF(origin.x() + static_cast<double>(c) * spacing.width(),
                        origin.y() + offset + static_cast<double>(r) * spacing.height());
    }
    // Boxes without links fill rows as wide as the layered part (at least
    // a few columns) below it.
    const double top = origin.y() + static_cast<double>(tallest) * spacing.height();
    // The row width is the largest of the column count, 4 and ⌈√loose⌉: 2 columns and 30 loose
    // nodes give 6 per row over 5 rows. With no linked nodes, tallest is 0 and these rows start at
    // the origin.
    const std::size_t perRow = std::max<std::size_t>({columns.size(), 4, static_cast<std::size_t>(std::ceil(
                                                                             std::sqrt(loose.size())))});
    for (std::size_t i = 0; i < loose.size(); ++i)
        positions[static_cast<std::size_t>(loose[i])] =
            QPointF(origin.x() + static_cast<double>(i % perRow) * spacing.width(),
                    top + static_cast<double>(i / perRow) * spacing.height());
    return positions;
}

}  // namespace dorirav
