/*
 * Gives the tree's two changeable settings their starting values.
 */
#include "document/tree/TreeSettings.h"

uint8_t TreeSettings::sErrReference = 3;
uint8_t TreeSettings::sErrUseDOCTYPE = 1;
