/*
 * Keeps one current scope per thread; each Enter puts back the one it replaced.
 */
#include "engine/file_scope.h"

namespace {
thread_local TFileScope* t_scope = nullptr;
}  // namespace

TFileScope* TFileScope::Current() { return t_scope; }

TFileScope::Enter::Enter(TFileScope& scope) : previous_(t_scope) { t_scope = &scope; }

TFileScope::Enter::~Enter() { t_scope = previous_; }
