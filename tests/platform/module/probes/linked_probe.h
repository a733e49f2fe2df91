#pragma once

#include "platform/module.h"

// The instance handle the probe's entry procedure received (0 if it never ran).
platform::HINSTANCE linked_probe_entry_instance();
const platform::ModuleDefinition* linked_probe_definition();
