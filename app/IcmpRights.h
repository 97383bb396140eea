#pragma once
#include <string>

#include "IdSocketHandle.h"

// The start-up warning for a process that may open no ICMP socket at all, or
// "" when it may open one. Names the two ways to grant it.
std::string IcmpRightsWarning(TIcmpAccess AAccess, const std::string& AProgramPath);
