/*
 * Compares two paths through the facts state::path_facts gathers for each.
 */
#include "state/journal.h"
#include "state/path_facts.h"

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    state::path_facts x(a), y(b);
    return state::same_path(x, y);
}
