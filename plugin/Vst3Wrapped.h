// What the objects of ours around the framework's share: their reference
// count and the framework's object, which no host reaches; the unit and program-list calls, which the
// framework's component and controller both answer, forwarded with their text pointers checked; and the
// objects that live inside one of ours, whose counting is moot.
#pragma once

#include "plugin/Vst3Sdk.h"

#include <atomic>

namespace Velk::Vst3
{
class Wrapped
{
protected:
    // Takes over the reference to `framework`.
    explicit Wrapped(FUnknown* framework) : inner(framework) {}
    virtual ~Wrapped();

    uint32 countUp() { return ++refs; }
    uint32 countDown();
    // `ours` (one of our interfaces, or null for none) as queryInterface
    // gives it.
    tresult answer(void* ours, void** obj);

    FUnknown* inner;

private:
    std::atomic<uint32> refs{1};
};

template <typename Interface> class Unowned : public Interface
{
public:
    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = same(asked, FUnknown::iid) || same(asked, Interface::iid) ? this : nullptr;
        return *obj != nullptr ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class CheckedUnits : public Vst::IUnitInfo
{
public:
    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 index, Vst::UnitInfo& info) override;
    int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(int32 index, Vst::ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(Vst::ProgramListID list, int32 index, Vst::String128 name) override;
    tresult PLUGIN_API getProgramInfo(Vst::ProgramListID list, int32 index, Vst::CString attribute,
                                      Vst::String128 value) override;
    tresult PLUGIN_API hasProgramPitchNames(Vst::ProgramListID list, int32 index) override;
    tresult PLUGIN_API getProgramPitchName(Vst::ProgramListID list, int32 index, int16 pitch,
                                           Vst::String128 name) override;
    Vst::UnitID PLUGIN_API getSelectedUnit() override;
    tresult PLUGIN_API selectUnit(Vst::UnitID id) override;
    tresult PLUGIN_API getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 bus, int32 channel,
                                    Vst::UnitID& unit) override;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnit, int32 index, IBStream* data) override;

protected:
    CheckedUnits() = default;
    virtual ~CheckedUnits() = default;

    // The framework's, with a reference that the derived class releases.
    Vst::IUnitInfo* units = nullptr;
};

template <typename Interface> Interface* interfaceOf(FUnknown* inner)
{
    void* found = nullptr;
    if (inner->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

template <typename Interface> void drop(Interface*& i)
{
    if (i != nullptr)
        i->release();
    i = nullptr;
}
} // namespace Velk::Vst3
