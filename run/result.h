// The result of a step of the run or of a front end: a value, or the error of that layer (see
// platform/result.h).
#pragma once

#include "platform/result.h"

template <class T, class E>
using TResult = platform::Result<T, E>;
