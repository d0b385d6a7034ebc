#include "editor/LiveControls.h"

#include <algorithm>

namespace qn
{
namespace
{
std::vector<LiveControls*>& registered()
{
    static std::vector<LiveControls*> all;
    return all;
}

bool isEscape (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::escapeKey);
}

// A modal component of no size inside the modal component it gates (inside a window's content,
// which the window may hold alone), in front of it: the framework asks the component in front
// whether an event may pass, so the gate lets through what is inside the gated component and
// the live controls, and brings the gated window to the front as its own. It deletes itself as
// soon as the gated component is no longer modal (closed, hidden or deleted) or its own parent
// lets it go; being deleted takes it out of the framework's modal components.
class Gate : public juce::Component,
             private juce::ComponentListener,
             private juce::FocusChangeListener,
             private juce::Timer
{
public:
    explicit Gate (juce::Component& gatedComponent) : gated (&gatedComponent)
    {
        setInterceptsMouseClicks (false, false);
        gatedComponent.addComponentListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
        listenTo (juce::Component::getCurrentlyFocusedComponent());
        startTimer (100);
    }

    ~Gate() override
    {
        if (gated != nullptr)
            gated->removeComponentListener (this);
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        for (auto& c : listened)
            if (c != nullptr)
                c->removeKeyListener (&escapes);
    }

    // The gate of `modal`, or null.
    static Gate* of (const juce::Component* modal)
    {
        for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
            if (auto* gate = dynamic_cast<Gate*> (juce::Component::getCurrentlyModalComponent (i)))
                if (gate->gated == modal)
                    return gate;
        return nullptr;
    }

    static bool isGate (const juce::Component* c) { return dynamic_cast<const Gate*> (c) != nullptr; }

    bool canModalEventBeSentToComponent (const juce::Component* target) override
    {
        if (gated != nullptr && (target == gated.getComponent() || gated->isParentOf (target)))
            return true;
        return LiveControls::isLive (target);
    }

    // A click outside closes a menu or a call-out as it would without the gate.
    void inputAttemptWhenModal() override
    {
        if (gated != nullptr)
            gated->inputAttemptWhenModal();
    }

    // Keys that reach the gate found their focus outside the dialog.
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (LiveControls::offerKey (key))
            return true;
        return gated != nullptr && gated->keyPressed (key);
    }

private:
    // Esc and Shift+Esc reach the windows before a control of the dialog (a text field) takes
    // them.
    struct Escapes : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            return isEscape (key) && LiveControls::offerKey (key);
        }
    };

    void globalFocusChanged (juce::Component* focused) override { listenTo (focused); }

    void componentVisibilityChanged (juce::Component&) override { endWhenDone(); }
    void componentParentHierarchyChanged (juce::Component&) override { endWhenDone(); }
    void componentBeingDeleted (juce::Component& c) override
    {
        c.removeComponentListener (this);
        gated = nullptr;
        endWhenDone();
    }
    void timerCallback() override { endWhenDone(); }

    void endWhenDone()
    {
        if (gated != nullptr && gated->isCurrentlyModal (false) && gated->isShowing())
            return;
        stopTimer();
        // Not from inside a callback of the gated component's.
        juce::MessageManager::callAsync ([self = juce::Component::SafePointer<Gate> (this)] { delete self.getComponent(); });
    }

    // The framework tells a component whose parent lets it go, and copes with its deletion there.
    void parentHierarchyChanged() override
    {
        if (getParentComponent() == nullptr)
            delete this;
    }

    void listenTo (juce::Component* focused)
    {
        if (focused == nullptr || gated == nullptr || ! (focused == gated.getComponent() || gated->isParentOf (focused)))
            return;
        if (std::any_of (listened.begin(), listened.end(), [focused] (const auto& c) { return c == focused; }))
            return;
        focused->addKeyListener (&escapes);
        listened.emplace_back (focused);
    }

    juce::Component::SafePointer<juce::Component> gated;
    Escapes escapes;
    std::vector<juce::Component::SafePointer<juce::Component>> listened;
};
} // namespace

LiveControls::LiveControls (std::vector<juce::Component*> controls, std::function<bool (const juce::KeyPress&)> keys)
    : takeKey (std::move (keys))
{
    for (auto* c : controls)
        live.emplace_back (c);
    registered().push_back (this);
}

LiveControls::~LiveControls()
{
    auto& all = registered();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

void LiveControls::gateCurrentModal()
{
    if (registered().empty())
        return;
    auto* modal = juce::Component::getCurrentlyModalComponent();
    if (modal == nullptr || Gate::isGate (modal) || ! modal->isShowing() || Gate::of (modal) != nullptr)
        return;
    auto* parent = modal;
    if (auto* window = dynamic_cast<juce::ResizableWindow*> (modal); window != nullptr && window->getContentComponent() != nullptr)
        parent = window->getContentComponent();
    auto* gate = new Gate (*modal);
    parent->addAndMakeVisible (gate);
    gate->enterModalState (false, nullptr, false);
    keepClearOfLiveControls (*modal);
}

// A dialog window over a live control is moved beside it, to its left where the screen has
// room, else above it: the operator sees the two buttons and reaches them. Menus and call-outs
// stay where they opened, by what they belong to.
void LiveControls::keepClearOfLiveControls (juce::Component& dialog)
{
    if (dynamic_cast<juce::TopLevelWindow*> (&dialog) == nullptr || ! dialog.isOnDesktop())
        return;
    auto bounds = dialog.getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (bounds);
    if (display == nullptr)
        return;
    const auto screen = display->userArea;
    for (auto* window : registered())
    {
        for (auto& c : window->live)
        {
            if (c == nullptr || ! c->isShowing())
                continue;
            const auto control = c->getScreenBounds().expanded (8);
            if (! bounds.intersects (control))
                continue;
            if (control.getX() - bounds.getWidth() >= screen.getX())
                bounds.setX (control.getX() - bounds.getWidth());
            else if (control.getY() - bounds.getHeight() >= screen.getY())
                bounds.setY (control.getY() - bounds.getHeight());
        }
    }
    if (bounds != dialog.getScreenBounds())
        dialog.setTopLeftPosition (bounds.getPosition());
}

bool LiveControls::isLive (const juce::Component* target)
{
    for (auto* window : registered())
        for (auto& c : window->live)
            if (c != nullptr && (c == target || c->isParentOf (target)))
                return true;
    return false;
}

bool LiveControls::offerKey (const juce::KeyPress& key)
{
    // A copy: a key may close a window, and its registration with it.
    const auto all = registered();
    for (auto* window : all)
        if (window->takeKey && window->takeKey (key))
            return true;
    return false;
}
} // namespace qn
