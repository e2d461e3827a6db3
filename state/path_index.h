#pragma once
// Paths indexed for the log merge's one question, "does any of them name the same path as
// this one?" (same_path), answered without comparing the path with each: by their elements,
// by their file identities gathered once per path, and by their folded absolute elements.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "state/path_facts.h"

namespace state {

class path_index {
public:
    // `facts` must outlive the index; its facts are gathered when a question first needs them.
    void add(path_facts& facts);
    // True when same_path(p, facts) holds for a path p of the index.
    bool covers(path_facts& facts);

private:
    // What two paths that name one file share as stat sees them; same_file looks no further
    // than this when they differ.
    using stat_key = std::tuple<unsigned, unsigned, std::int64_t, std::int64_t>;
    using identity_key = std::tuple<DWORD, DWORD, DWORD>;
    struct stat_bucket {
        std::vector<path_facts*> unopened;
        std::set<identity_key> identities;
    };

    static stat_key key_of(const path_presence& presence);
    bool same_identity(path_facts& facts);
    bool same_folded(path_facts& facts);

    std::vector<path_facts*> all_;
    std::unordered_set<std::wstring> elements_;
    std::vector<path_facts*> unstatted_;
    std::map<stat_key, stat_bucket> by_stat_;
    std::vector<path_facts*> unfolded_;
    std::unordered_map<std::wstring, std::vector<path_facts*>> by_folded_key_;
    std::vector<path_facts*> without_folded_key_;
};

} // namespace state
