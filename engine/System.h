#pragma once
#include <string>

// Base of every system. Systems live for the whole process as function-static singletons;
// the engine's list holds plain pointers and never destroys them through this base.
class System
{
public:
    explicit System(std::string displayName) : name(std::move(displayName)) {}
    ~System() = default;
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    virtual void PreUpdate() {}
    virtual void Update() {}
    virtual void PostUpdate() {}
    virtual void PreFixedUpdate() {}
    virtual void FixedUpdate() {}
    virtual void PostFixedUpdate() {}
    virtual bool Startup() = 0;
    virtual void Shutdown() = 0;

    int index = -1;
    std::string name;
    bool started = false;
};

template <typename T>
class SystemSingleton : public System
{
public:
    static T& Get()
    {
        static T instance;
        return instance;
    }

protected:
    using System::System;
};
