#pragma once
// Whether accounts other than the system's own and the administrators may change a folder
// that already exists where the elevated installer would put its programs: write in it,
// delete or rename it or what it holds, or change its rights or its owner. Such an account
// could swap a program between its copy and its elevated start.
#include <windows.h>

#include <string>

namespace tal {

// SYSTEM, Administrators or TrustedInstaller: the accounts that may change what the elevated
// installer acts in.
bool is_trusted_account(PSID sid);

// Judges one folder's own descriptor as the system applies it to the folder itself: only
// SYSTEM, Administrators and TrustedInstaller (and the owner rights when the owner is one of
// them) may write, delete or change rights or owner; an owner who is none of them may always
// change the rights. With `dacl_read` false the DACL could not be read and only the owner is
// judged. True when others may change the folder; a null DACL lets everyone.
bool others_may_change(PSECURITY_DESCRIPTOR descriptor, bool dacl_read = true);

// The first of `folder`'s elements below its volume root (or share), from the top down to
// `folder` itself, that others may change, read from each element itself without following
// a link; an element whose descriptor cannot be read counts as one. Empty when there is
// none, and when `folder` does not exist yet or cannot be reached (the installation creates
// it with its rights, or fails).
std::wstring first_folder_open_to_others(const std::wstring& folder);

// The deepest of `folder` and the folders above it that exists, down from its root: the
// folder itself when it exists, the root (or `folder` itself when it has none) when nothing
// below the root does. What lies below it is for the installation to make.
std::wstring deepest_existing_folder(const std::wstring& folder);

} // namespace tal
