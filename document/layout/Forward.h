#pragma once

// Forward declarations of the layout subsystem's classes, for headers that only point at them.

class FloatRegistry;
class LayoutBlock;
class LayoutDocument;
class LayoutInline;
class LayoutObject;
