// Compiled lines shared by the scripts of one text: the texts kept, and how
// many scripts hold each one's lines.
#include "script/shared_code.h"

#include <string>
#include <string_view>
#include <unordered_map>

namespace {

struct Kept {
    KVE_comscrinstr* first = nullptr;
    int blocksResolved = 0;
    long holders = 0;
};

// By text, and the text of each kept first line. Map nodes stay where they
// are when the maps grow, so the second map may point into the first.
std::unordered_map<std::string, Kept> gByText;
std::unordered_map<const KVE_comscrinstr*, const std::string*> gTextOf;

}  // namespace

KVE_comscrinstr* KVE_TakeSharedCode(const char* text, size_t length, int* blocksResolved) {
    if (!text || gByText.empty()) return nullptr;
    auto it = gByText.find(std::string(std::string_view(text, length)));
    if (it == gByText.end()) return nullptr;
    ++it->second.holders;
    if (blocksResolved) *blocksResolved = it->second.blocksResolved;
    return it->second.first;
}

void KVE_ShareCode(const char* text, size_t length, KVE_comscrinstr* first, int blocksResolved) {
    if (!text || !first || gTextOf.count(first)) return;
    auto [it, added] = gByText.try_emplace(std::string(text, length));
    if (!added) return;  // another copy is kept already; these lines stay their compiler's own
    it->second = Kept{first, blocksResolved, 1};
    gTextOf.emplace(first, &it->first);
}

bool KVE_LetGoOfCode(const KVE_comscrinstr* first) {
    if (!first) return false;
    auto at = gTextOf.find(first);
    if (at == gTextOf.end()) return true;
    auto it = gByText.find(*at->second);
    if (--it->second.holders > 0) return false;
    gTextOf.erase(at);
    gByText.erase(it);
    return true;
}
