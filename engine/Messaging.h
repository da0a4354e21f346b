/*
 * Lets senders and listeners meet by a message's name and payload type. A name is registered
 * first, then looked up to subscribe or send, and Send runs the handlers before it returns.
 * Handles carry the slot index in their upper 32 bits, and delivery uses that half to decide
 * whether a slot is called.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Named messages: one registry per payload type, synchronous delivery in subscription order.
namespace Messaging
{
    using Handle = std::uint64_t;
    // Its upper half is 0xFFFFFFFF, the index that Send passes over.
    inline constexpr Handle InvalidHandle = 0xFFFFFFFF00000000ull;

    template <typename T>
    class Message
    {
    public:
        using Handler = std::function<void(T)>;

        Handle Subscribe(Handler handler)
        {
            Handle handle;
            if (!freeIndices.empty())
            {
                const std::uint32_t i = freeIndices.back();
                freeIndices.pop_back();
                handle = (static_cast<Handle>(i) << 32) | (slots[i].handle & 0xFFFFFFFFull);
                slots[i] = Slot{std::move(handler), handle};
            }
            else
            {
                // With two slots taken, the next handle is 2 << 32, or 0x200000000.
                handle = static_cast<Handle>(slots.size()) << 32;
                slots.push_back(Slot{std::move(handler), handle});
            }
            return handle;
        }

        void Send(T payload)
        {
            // Fixed before the loop, so slots appended during delivery are not visited by this
            // Send.
            const std::size_t count = slots.size();
            for (std::size_t s = 0; s < count; ++s)
            {
                const std::uint64_t i = slots[s].handle >> 32;
                if (i < slots.size() && (slots[i].handle >> 32) != 0xFFFFFFFFull)
                    slots[s].handler(payload);
            }
        }

        std::size_t ListenerCount() const { return slots.size(); }

        // The handler of the only subscriber when it was subscribed as an F, else null: a sender
        // that knows F may call it directly, which is all that Send would do.
        template <typename F>
        const F* SoleHandler() const
        {
            if (slots.size() != 1 || (slots[0].handle >> 32) == 0xFFFFFFFFull)
                return nullptr;
            // Null when the stored callable is not exactly an F. The pointer leads into the slot
            // and must not be kept across a Subscribe.
            return slots[0].handler.template target<F>();
        }

    private:
        struct Slot
        {
            Handler handler;
            Handle handle;
        };
        std::vector<Slot> slots;
        std::vector<std::uint32_t> freeIndices;
    };

    template <typename T>
    std::map<std::string, Message<T>>& Registry()
    {
        static std::map<std::string, Message<T>> registry;
        return registry;
    }

    template <typename T>
    void RegisterMessage(const std::string& name)
    {
        // An existing message keeps its subscribers when its name is registered again.
        Registry<T>().try_emplace(name);
    }

    template <typename T>
    Message<T>* GetMessage(const std::string& name)
    {
        auto& registry = Registry<T>();
        auto it = registry.find(name);
        return it == registry.end() ? nullptr : &it->second;
    }

    template <typename R, typename C, typename Ptr, typename... Args>
    std::function<R(Args...)> Bind(R (C::*member)(Args...), Ptr object)
    {
        // The function keeps a copy of the pointer, so the object must outlive it.
        return [member, object](Args... args) -> R { return (object->*member)(std::forward<Args>(args)...); };
    }
}
