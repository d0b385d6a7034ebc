#include "engine/state/PropertiesSave.h"

#include "engine/state/AtomicFile.h"

#include <cerrno>
#include <cstring>

namespace qn
{
juce::String savePropertiesAtomically (juce::PropertiesFile& properties)
{
    // The framework's layout, so that it reads the file back as its own.
    juce::XmlElement doc ("PROPERTIES");
    const auto& values = properties.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }

    const auto file = properties.getFile();
    if (! file.getParentDirectory().createDirectory())
        return "cannot make the folder " + file.getParentDirectory().getFullPathName();
    if (! replaceFileAtomically (file, doc.toString()))
        return juce::String (std::strerror (errno)) + " (" + file.getFullPathName() + ")";
    properties.setNeedsToBeSaved (false);
    return {};
}
} // namespace qn
