// The unit and program-list calls, which the framework's component and
// controller both answer: forwarded with their text pointers checked.
#pragma once

#include "plugin/Vst3Sdk.h"

namespace Velk::Vst3
{
// Implements every unit and program-list call of IUnitInfo, with the framework's interface held in
// units.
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
    // Only a derived class creates one; it sets units and releases it.
    CheckedUnits() = default;
    // Virtual, so deleting through this base runs the derived destructor.
    virtual ~CheckedUnits() = default;

    // The framework's, with a reference that the derived class releases.
    Vst::IUnitInfo* units = nullptr;
};

// Asks inner for Interface and returns null when it is absent. inner must not be null. The pointer
// returned carries the reference queryInterface adds, to be released with drop.
template <typename Interface> Interface* interfaceOf(FUnknown* inner)
{
    void* found = nullptr;
    if (inner->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// Releases and clears the pointer, so a second drop does nothing.
template <typename Interface> void drop(Interface*& i)
{
    if (i != nullptr)
        i->release();
    i = nullptr;
}
} // namespace Velk::Vst3
