#pragma once

#include <string>

#include "platform/xml.h"

namespace vistrel::bench {

// A patient document with `entries` product entries of 28 children each,
// with realistic texts, a few medicines repeating.
xml::Document makePatient(int entries);

// A scratch folder for the benchmark's files.
std::string scratchFolder();

}  // namespace vistrel::bench
