#include "search_dump.h"

#include <stdio.h>
#include <string.h>

#include "../search/phone_table.h"

namespace {

bool Has(const uint32_t* list, uint32_t n, uint32_t v) {
    for (uint32_t k = 0; k < n; ++k)
        if (list[k] == v) return true;
    return false;
}

double User(const GraphNode& n, int k) {
    double d = 0;
    memcpy(&d, &n.user[2 * k], sizeof d);
    return d;
}

void Label(const SearchGraph* g, const GraphNode& n, uint32_t i, const Names3* names) {
    if (n.flags & NODE_LABEL) {
        const char* w = graphLabel(g, i);
        if (w != nullptr) printf("W:%-16s (%3u) ", w, n.key);
        else printf("*?*");
        return;
    }
    if (n.flags & NODE_PHONE) {
        const char* p = phones::phoneName(names, n.key);
        if (p != nullptr) printf("P:%-16s (%3u) ", p, n.key);
        else printf("P:? (%3u) ", n.key);
        return;
    }
    const char* u = phones::unitName(names, n.key);
    const bool tied = n.key >= phones::unitCount(names) && n.key < phones::unitCount(names) + phones::aliasCount(names);
    if (u != nullptr) printf(tied ? "M:%-16s (%3u) " : "S:%-16s (%3u) ", u, n.key);
    else printf("S:?????????? (%3u) ", n.key);
}

}  // namespace

void printSearchNet(const SearchGraph* g, Names3* const* names, int32_t namesCount) {
    if (g == nullptr) return;
    const char* separator = "+++++++++++++++++++++++++++++++++++++++++++++++++++++++++\n";
    const char* name = g->nameOffset != GRAPH_NO_NAME && g->nameOffset < g->poolLen && g->pool != nullptr &&
                               memchr(g->pool + g->nameOffset, 0, g->poolLen - g->nameOffset) != nullptr
                           ? reinterpret_cast<const char*>(g->pool + g->nameOffset) : "<none>";
    printf("%s", separator);
    printf(" Name=%s Nodes=%i tSz=%i\n", name, static_cast<int>(g->nodeCount), static_cast<int>(g->poolLen));
    printf("%s", separator);
    bool durations = false;
    for (uint32_t i = 0; i < g->nodeCount; ++i)
        for (int k = 0; k < 3; ++k) durations |= User(g->nodes[i], k) != 0;
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        if (static_cast<int32_t>(n.model) >= namesCount || names == nullptr) {
            printf("ERROR: net (%d) >= nn (%d)!  Bailing out...\n", n.model, namesCount);
            return;
        }
        printf("[%04u] %3u %2i %04x ", i, n.key, n.model, n.flags);
        Label(g, n, i, names[n.model]);
        printf("A=%d,%d,%d,%d,%d,%d", n.minDur, n.maxDur, n.score, n.garbage, n.prior, n.durW);
        if (durations) printf(";%f,%f,%f", User(n, 0), User(n, 1), User(n, 2));
        printf(" : ");
        for (uint32_t k = 0; k < n.predCount; ++k) {
            if (k) printf(",");
            if (n.pred[k] >= g->nodeCount) printf("I");
            else printf("%u", n.pred[k]);
        }
        printf(" <- -> ");
        for (uint32_t k = 0; k < n.succCount; ++k) {
            if (k) printf(",");
            if (n.succ[k] >= g->nodeCount) printf("F");
            else printf("%u", n.succ[k]);
        }
        printf("\n");
    }
    for (uint32_t i = 0; i < g->nodeCount; ++i) {
        const GraphNode& n = g->nodes[i];
        for (uint32_t k = 0; k < n.predCount; ++k) {
            const uint32_t p = n.pred[k];
            if (p < g->nodeCount && !Has(g->nodes[p].succ, g->nodes[p].succCount, i))
                printf("WARNING!!!!!!: At node %i, unmatched prev pointer to %i\n", static_cast<int>(i), static_cast<int>(p));
        }
        for (uint32_t k = 0; k < n.succCount; ++k) {
            const uint32_t s = n.succ[k];
            if (s < g->nodeCount && !Has(g->nodes[s].pred, g->nodes[s].predCount, i))
                printf("WARNING!!!!!!: At node %i, unmatched next pointer to %i\n", static_cast<int>(i), static_cast<int>(s));
        }
    }
    fflush(stdout);
}
