/*
 * Every ParameterLink shares one LinkTimer. The first link constructed creates it, each link adds
 * itself to its list, and the last one destroyed deletes it. A change on the message thread calls
 * back at once. On any other thread it only sets the atomic marked flag, and every 30 ms
 * passOnMarked calls back each marked link. Writes convert plain values to 0..1 and skip a value
 * the parameter already holds.
 */
#include "editor/ParameterLink.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Velk
{
namespace
{
// Every link of the process, and the one timer that runs while any lives;
// both on the message thread only.
class LinkTimer : private juce::Timer
{
public:
    LinkTimer() { startTimer(30); }
    ~LinkTimer() override { stopTimer(); }
    std::vector<ParameterLink*> links;

private:
    void timerCallback() override { ParameterLink::passOnMarked(); }
};

std::unique_ptr<LinkTimer>& linkTimer()
{
    static std::unique_ptr<LinkTimer> timer;
    return timer;
}
} // namespace

ParameterLink::ParameterLink(juce::RangedAudioParameter& p, std::function<void(float)> c)
    : parameter(p), changed(std::move(c))
{
    auto& timer = linkTimer();
    if (timer == nullptr)
        timer = std::make_unique<LinkTimer>();
    timer->links.push_back(this);
    parameter.addListener(this);
}

ParameterLink::~ParameterLink()
{
    parameter.removeListener(this);
    auto& timer = linkTimer();
    auto& links = timer->links;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
    if (links.empty())
        timer.reset();
}

void ParameterLink::callBack()
{
    // The flag is cleared before the call, so a change that arrives during the callback marks the
    // link again and is not lost.
    marked.store(false);
    if (changed)
        changed(parameter.convertFrom0to1(parameter.getValue()));
}

void ParameterLink::sendInitialUpdate()
{
    callBack();
}

void ParameterLink::parameterValueChanged(int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        callBack();
    else
        marked.store(true);
}

void ParameterLink::passOnMarked()
{
    if (auto& timer = linkTimer())
        for (size_t i = 0; i < timer->links.size(); ++i)
            if (auto* link = timer->links[i]; link->marked.load())
                link->callBack();
}

void ParameterLink::setValueAsCompleteGesture(float plain)
{
    const float v = parameter.convertTo0to1(plain);
    // An unchanged value sends the host no gesture at all.
    if (parameter.getValue() == v)
        return;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(v);
    parameter.endChangeGesture();
}

void ParameterLink::setValueAsPartOfGesture(float plain)
{
    const float v = parameter.convertTo0to1(plain);
    if (parameter.getValue() != v)
        parameter.setValueNotifyingHost(v);
}

void ParameterLink::beginGesture()
{
    parameter.beginChangeGesture();
}

void ParameterLink::endGesture()
{
    parameter.endChangeGesture();
}
} // namespace Velk
