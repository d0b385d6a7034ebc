// The floor under the Standalone app: an application of the same framework showing one empty
// window of the app's size and doing nothing else. Whatever it costs at rest, every window of
// the framework costs; scripts/bench measures it beside the app.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace
{
class BlankWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "QN blank window"; }
    const juce::String getApplicationVersion() override { return "1"; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::black,
                                                         juce::DocumentWindow::closeButton);
        window->setContentOwned (new juce::Component(), false);
        window->getContentComponent()->setSize (982, 768);
        window->setResizable (false, false);
        window->setSize (982, 768 + window->getTitleBarHeight());
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BlankWindowApp)
