/*
 * Gives the shared base its release of the framework's object and its reference count, where the
 * last release deletes the wrapper inside guard. It also forwards each unit and program-list call
 * of CheckedUnits to the framework's units through guard, with kResultFalse, 0 or the root unit as
 * guard's fallback, and refuses null text buffers with kInvalidArgument before any call is made.
 */
#include "plugin/Vst3Wrapped.h"

namespace Velk::Vst3
{
Wrapped::~Wrapped()
{
    // The wrapper's reference to the framework's object goes with it, after the derived destructor
    // has run.
    drop(inner);
}

uint32 Wrapped::countDown()
{
    // The atomic decrement hands zero to one caller only, so the object is deleted once.
    const auto left = --refs;
    if (left == 0)
        guard(0,
              [this]
              {
                  delete this;
                  return 0;
              });
    // The count is returned from the local copy, because the members are gone once the object is
    // deleted.
    return left;
}

tresult Wrapped::answer(void* ours, void** obj)
{
    // Every interface the framework's object answers beside ours (its own
    // classes, its processor) would reach it unchecked.
    if (ours == nullptr)
    {
        *obj = nullptr;
        // The out pointer is cleared so a caller never reads a stale interface after a refusal.
        return kNoInterface;
    }
    *obj = ours;
    // A found interface carries a reference the caller must release.
    countUp();
    return kResultOk;
}

int32 PLUGIN_API CheckedUnits::getUnitCount()
{
    return guard(0, [&] { return units->getUnitCount(); });
}

tresult PLUGIN_API CheckedUnits::getUnitInfo(int32 index, Vst::UnitInfo& info)
{
    return guard(kResultFalse, [&] { return units->getUnitInfo(index, info); });
}

int32 PLUGIN_API CheckedUnits::getProgramListCount()
{
    return guard(0, [&] { return units->getProgramListCount(); });
}

tresult PLUGIN_API CheckedUnits::getProgramListInfo(int32 index, Vst::ProgramListInfo& info)
{
    return guard(kResultFalse, [&] { return units->getProgramListInfo(index, info); });
}

tresult PLUGIN_API CheckedUnits::getProgramName(Vst::ProgramListID list, int32 index, Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return units->getProgramName(list, index, name); });
}

tresult PLUGIN_API CheckedUnits::getProgramInfo(Vst::ProgramListID list, int32 index, Vst::CString attribute,
                                                Vst::String128 value)
{
    if (attribute == nullptr || value == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return units->getProgramInfo(list, index, attribute, value); });
}

tresult PLUGIN_API CheckedUnits::hasProgramPitchNames(Vst::ProgramListID list, int32 index)
{
    return guard(kResultFalse, [&] { return units->hasProgramPitchNames(list, index); });
}

tresult PLUGIN_API CheckedUnits::getProgramPitchName(Vst::ProgramListID list, int32 index, int16 pitch,
                                                     Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    return guard(kResultFalse, [&] { return units->getProgramPitchName(list, index, pitch, name); });
}

Vst::UnitID PLUGIN_API CheckedUnits::getSelectedUnit()
{
    // With no answer, the root unit is reported as selected.
    return guard(Vst::UnitID{Vst::kRootUnitId}, [&] { return units->getSelectedUnit(); });
}

tresult PLUGIN_API CheckedUnits::selectUnit(Vst::UnitID id)
{
    return guard(kResultFalse, [&] { return units->selectUnit(id); });
}

tresult PLUGIN_API CheckedUnits::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 bus,
                                              int32 channel, Vst::UnitID& unit)
{
    return guard(kResultFalse, [&] { return units->getUnitByBus(type, dir, bus, channel, unit); });
}

tresult PLUGIN_API CheckedUnits::setUnitProgramData(int32 listOrUnit, int32 index, IBStream* data)
{
    return guard(kResultFalse, [&] { return units->setUnitProgramData(listOrUnit, index, data); });
}

} // namespace Velk::Vst3
