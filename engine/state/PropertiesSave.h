#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qn
{
// Saves a settings file in the framework's XML form, whole or not at all (see AtomicFile.h):
// the framework's own save takes a short last write for a good one and renames the truncated
// file over the good one. On failure the file on disk is as it was, the settings still need
// saving, and the returned text says why; empty on success. Message thread.
juce::String savePropertiesAtomically (juce::PropertiesFile& properties);
} // namespace qn
