#pragma once
// The binding layer between the engine and Lua: namespaces, classes, conversions, LuaRef and
// LuaException. Include this from registration code only (it pulls in the Lua headers).
#include "scripting/bind/CallTimeLimit.h"
#include "scripting/bind/ArgumentCheck.h"
#include "scripting/bind/Class.h"
#include "scripting/bind/LuaException.h"
#include "scripting/bind/LuaRef.h"
#include "scripting/bind/Namespace.h"
#include "scripting/bind/Stack.h"
