// The library's resources: its dialog templates, menu 14 and its string table (texts in
// UTF-8; the platform hands them out in code page 1251).
#pragma once

#include <vector>

#include "platform/resources.h"

extern const platform::ResourceTable kUlmexResources;

// The parts, one file each.
std::vector<platform::DialogTemplate> DiagDialogTemplates();  // 7205, 7500
std::vector<platform::DialogTemplate> AddressDialogTemplates();  // 7200..7204, "SORT_ADR"
std::vector<platform::MenuResource> LibraryMenus();           // 14, the debug window's
std::vector<platform::StringResource> LibraryStrings();       // 5000..5027, 5100..5115
std::vector<platform::ImageResource> LibraryIcons();
