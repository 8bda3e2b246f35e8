// The VST3 entry point: the framework's factory, with what its objects leave
// out. Its classes, ids and descriptions are the framework's; the component
// and the controller it makes are wrapped in ours (Vst3Component,
// Vst3Controller), which check each call before the framework's objects see
// it and catch what they throw. The module's other entry points
// (ModuleEntry, ModuleExit) are the framework's.
#include "plugin/Vst3Component.h"
#include "plugin/Vst3Controller.h"
#include "plugin/Vst3Framework.h"

#include <cstring>
#include <mutex>

// The framework's factory function, under its other name (Vst3Framework.cpp).
extern "C" Steinberg::IPluginFactory* PLUGIN_API velkFrameworkGetPluginFactory();

namespace Velk::Vst3
{
namespace
{
// How kindOf sorts a class id. Only component and controller are made; other makes create answer
// kNoInterface.
enum class ClassKind
{
    component,
    controller,
    other
};

// Every call checks its arguments before the framework's factory sees them. One instance is shared
// through the global factory below.
class Factory final : public IPluginFactory3
{
public:
    // Takes over the reference to the framework's factory. second and third stay null when it
    // lacks those interfaces, and the methods that need them refuse.
    explicit Factory(IPluginFactory* framework) : inner(framework)
    {
        second = interfaceOf<IPluginFactory2>(inner);
        third = interfaceOf<IPluginFactory3>(inner);
    }

    tresult PLUGIN_API queryInterface(const TUID asked, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // All four factory ids answer with this object, never with inner, so the host never holds
        // the framework's factory itself.
        if (same(asked, FUnknown::iid) || same(asked, IPluginFactory::iid) ||
            same(asked, IPluginFactory2::iid) || same(asked, IPluginFactory3::iid))
        {
            *obj = static_cast<IPluginFactory3*>(this);
            addRef();
            return kResultOk;
        }
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override;

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        if (info == nullptr)
            return kInvalidArgument;
        // kResultFalse is what guard hands back in place of the call's result when that call
        // fails.
        return guard(kResultFalse, [&] { return inner->getFactoryInfo(info); });
    }

    int32 PLUGIN_API countClasses() override
    {
        return guard(0, [&] { return inner->countClasses(); });
    }

    // The framework's factory reads its list at any index.
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        // isClass asks countClasses on every call, so with 2 classes an index of 2 or -1 gets
        // kInvalidArgument without reaching inner.
        if (info == nullptr || !isClass(index))
            return kInvalidArgument;
        return guard(kResultFalse, [&] { return inner->getClassInfo(index, info); });
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (info == nullptr || !isClass(index) || second == nullptr)
            return kInvalidArgument;
        return guard(kResultFalse, [&] { return second->getClassInfo2(index, info); });
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        if (info == nullptr || !isClass(index) || third == nullptr)
            return kInvalidArgument;
        return guard(kResultFalse, [&] { return third->getClassInfoUnicode(index, info); });
    }

    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        if (third == nullptr)
            return kNotImplemented;
        return guard(kResultFalse, [&] { return third->setHostContext(context); });
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString asked, void** obj) override
    {
        // Cleared before cid and asked are checked, so the caller finds null on every failure.
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        if (cid == nullptr || asked == nullptr)
            return kInvalidArgument;
        return guard(kResultFalse, [&] { return create(cid, asked, obj); });
    }

private:
    bool isClass(int32 index) { return index >= 0 && index < countClasses(); }

    // A linear scan of the framework's class list by id. The category of the first match decides
    // the kind, and no match counts as other.
    ClassKind kindOf(FIDString cid)
    {
        PClassInfo info{};
        for (int32 i = 0; i < countClasses(); ++i)
            if (inner->getClassInfo(i, &info) == kResultOk && FUnknownPrivate::iidEqual(info.cid, cid))
            {
                if (std::strcmp(info.category, kVstAudioEffectClass) == 0)
                    return ClassKind::component;
                if (std::strcmp(info.category, kVstComponentControllerClass) == 0)
                    return ClassKind::controller;
                return ClassKind::other;
            }
        return ClassKind::other;
    }

    tresult create(FIDString cid, FIDString asked, void** obj)
    {
        const auto kind = kindOf(cid);
        if (kind == ClassKind::other)
            return kNoInterface;
        void* made = nullptr;
        // Made as FUnknown rather than as the asked interface, so the wrapper, not the framework's
        // object, decides what the host receives.
        const auto result = Velk::Vst3::createInstance(*inner, cid, &made);
        if (result != kResultOk || made == nullptr)
            return result != kResultOk ? result : kNoInterface;
        auto* object = static_cast<FUnknown*>(made);
        FUnknown* ours = nullptr;
        bool valid = false;
        if (kind == ClassKind::component)
        {
            auto* c = new Component(object);
            valid = c->valid();
            ours = static_cast<Vst::IComponent*>(c);
        }
        else
        {
            TUID id;
            // Controller takes a TUID array, so the 16 bytes behind cid are copied into one.
            std::memcpy(id, cid, sizeof(TUID));
            auto* c = new Controller(object, id);
            valid = c->valid();
            ours = static_cast<Vst::IEditController*>(c);
        }
        // queryInterface adds the host's reference. The release below drops the one made here, so
        // an invalid wrapper or a refused interface is freed at once.
        const auto answer = valid ? ours->queryInterface(asked, obj) : kNoInterface;
        ours->release();
        return answer;
    }

    // Private: only release deletes. It drops the references the constructor took.
    ~Factory()
    {
        drop(second);
        drop(third);
        drop(inner);
    }

    // Starts at 1 for the reference GetPluginFactory hands out when it builds the factory.
    std::atomic<uint32> refs{1};
    IPluginFactory* inner;
    IPluginFactory2* second = nullptr;
    IPluginFactory3* third = nullptr;
};

// Held by both release and GetPluginFactory, so a factory whose count reached zero is never handed
// out again by addRef.
std::mutex factoryLock;
Factory* factory = nullptr;

uint32 PLUGIN_API Factory::release()
{
    const std::lock_guard<std::mutex> lock(factoryLock);
    const auto left = --refs;
    if (left == 0)
    {
        // Cleared under the lock. After refs go from 1 to 0, the next GetPluginFactory builds a
        // new Factory.
        factory = nullptr;
        guard(0,
              [this]
              {
                  delete this;
                  return 0;
              });
    }
    return left;
}
} // namespace
} // namespace Velk::Vst3

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    using namespace Velk::Vst3;
    const std::lock_guard<std::mutex> lock(factoryLock);
    return guard(static_cast<Steinberg::IPluginFactory*>(nullptr),
                 []() -> Steinberg::IPluginFactory*
                 {
                     // Later calls add a reference to the same factory. If the framework gives no
                     // factory, the result is null and the next call tries again.
                     if (factory != nullptr)
                         factory->addRef();
                     else if (auto* framework = velkFrameworkGetPluginFactory())
                         factory = new Factory(framework);
                     return factory;
                 });
}
