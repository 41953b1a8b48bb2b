#pragma once

// IPv4 name lookups for the proxy auto-config questions (dnsResolve, isInNet, myIpAddress).
// Addresses are 32-bit numbers, most significant byte first as in "a.b.c.d".

#include "platform/toolbox/Types.h"

// The first IPv4 address of the name (or of a dotted address); false when it does not resolve.
bool LookupIPv4Address(const char* inHost, UInt32& outAddress);
// Whether the name (or an address) resolves to an address of either family.
bool LookupHostName(const char* inHost);
// The address this machine reaches the network with (no packet is sent); false when unknown.
bool GetLocalIPv4Address(UInt32& outAddress);
