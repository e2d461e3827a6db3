#include "state/path_index.h"

namespace state {

path_index::stat_key path_index::key_of(const path_presence& presence)
{
    const auto& s = presence.status;
    return {static_cast<unsigned>(s.st_mode), static_cast<unsigned>(s.st_dev), static_cast<std::int64_t>(s.st_size),
            static_cast<std::int64_t>(s.st_mtime)};
}

void path_index::add(path_facts& facts)
{
    all_.push_back(&facts);
    elements_.insert(facts.elements_key());
    unstatted_.push_back(&facts);
    unfolded_.push_back(&facts);
}

// Some path of the index is the same existing file: same stat key and same identity. Each
// path is opened at most once, and only when a question meets its stat key.
bool path_index::same_identity(path_facts& facts)
{
    if (!facts.presence().exists)
        return false;
    for (path_facts* waiting : unstatted_) {
        if (waiting->presence().exists)
            by_stat_[key_of(waiting->presence())].unopened.push_back(waiting);
    }
    unstatted_.clear();
    const auto bucket = by_stat_.find(key_of(facts.presence()));
    if (bucket == by_stat_.end())
        return false;
    const file_identity& identity = facts.identity();
    if (identity.how != file_identity::state::known)
        return false;
    for (path_facts* waiting : bucket->second.unopened) {
        const file_identity& other = waiting->identity();
        if (other.how == file_identity::state::known)
            bucket->second.identities.emplace(other.volume, other.index_high, other.index_low);
    }
    bucket->second.unopened.clear();
    return bucket->second.identities.count({identity.volume, identity.index_high, identity.index_low}) != 0;
}

// Some path of the index with the same folded absolute elements is the same path: the
// candidates share the folded key, and same_path decides as it does for any pair.
bool path_index::same_folded(path_facts& facts)
{
    for (path_facts* waiting : unfolded_) {
        const std::wstring& key = waiting->folded_key();
        (key.empty() ? without_folded_key_ : by_folded_key_[key]).push_back(waiting);
    }
    unfolded_.clear();
    const auto any_same = [&facts](const std::vector<path_facts*>& candidates) {
        for (path_facts* candidate : candidates) {
            if (same_path(*candidate, facts))
                return true;
        }
        return false;
    };
    // A path that the locale gives no key is compared with each: never seen, but never wrong.
    if (facts.folded_key().empty())
        return any_same(all_);
    const auto found = by_folded_key_.find(facts.folded_key());
    return (found != by_folded_key_.end() && any_same(found->second)) || any_same(without_folded_key_);
}

bool path_index::covers(path_facts& facts)
{
    if (all_.empty())
        return false;
    return elements_.count(facts.elements_key()) != 0 || same_identity(facts) || same_folded(facts);
}

} // namespace state
