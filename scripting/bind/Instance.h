#pragma once
#include <type_traits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include <lua.hpp>

// Instances of bound classes: every one is a full userdata that starts with an InstanceHeader and
// whose metatable is its class's metatable (found in the registry under the class key).
namespace luabridge
{
    // Optional per-class check for reference instances of engine-owned objects: Tag is taken when
    // the reference is pushed, Check runs on every access and raises `message` when it fails.
    struct ReferenceGuard
    {
        std::uint64_t (*Tag)(const void* object) = nullptr;
        bool (*Check)(const void* object, std::uint64_t tag) = nullptr;
        const char* message = "object no longer exists";
    };

    namespace detail
    {
        struct InstanceHeader
        {
            static constexpr std::uint64_t Mark = 0x4d46494e53544e43ull;
            std::uint64_t mark = Mark;        // tells our instances from other userdata
            const void* classKey = nullptr;   // the class it is an instance of
            void* object = nullptr;           // the C++ object (inside this userdata for values)
            void (*destroy)(void*) = nullptr; // set for value instances only
            const ReferenceGuard* guard = nullptr;
            const void* guarded = nullptr; // the object the guard checks (the owner, for members)
            std::uint64_t tag = 0;
            bool luaOwned = false; // a value instance (the object lives in the userdata)
        };

        template <class T> struct ClassKeyHolder
        {
            static inline const char key = 0;
        };

        template <class T> struct GuardHolder
        {
            static inline const ReferenceGuard* guard = nullptr;
        };

        // The user values of every instance: 1 the instance it is a member of (kept alive), 2 the
        // cache of its own member references, made on first use.
        inline constexpr int InstanceUserValues = 2;

        // Keys of the class metatable's hidden fields.
        extern const char classNameKey;
        extern const char staticTableKey;
        extern const char propertyGetKey;
        extern const char propertySetKey;
        extern const char namespaceMarkerKey;

        // Checks that the value at `index` is an instance of the class with `key` (nil allowed when
        // `allowNil`; then null is returned) and runs its guard. Raises the conversion errors
        // "nil passed to reference" and "%s expected, got %s".
        InstanceHeader* GetInstance(lua_State* L, int index, const void* key, bool allowNil);
        // True when the value at index is an instance of the class with that key.
        bool IsInstance(lua_State* L, int index, const void* key);
        // Pushes the class metatable or raises "The class is not registered in LuaBridge".
        void PushClassMetatable(lua_State* L, const void* key);
        // Pushes a reference instance (nil for a null object).
        void PushReference(lua_State* L, void* object, const void* key, const ReferenceGuard* guard);
        // Pushes a reference to a member of the instance at ownerIndex: it keeps that instance alive
        // and inherits its guard. The owner keeps the reference, so reading the same member again
        // gives the same reference without a new allocation.
        void PushMemberReference(lua_State* L, void* member, const void* key, int ownerIndex);

        template <class T> void Destroy(void* object)
        {
            static_cast<T*>(object)->~T();
        }

        // Pushes a new value instance constructed in place from the arguments.
        template <class T, class... A> T* PushNewValue(lua_State* L, const void* key, A&&... args)
        {
            PushClassMetatable(L, key);
            constexpr std::size_t extra = alignof(T) > alignof(std::max_align_t) ? alignof(T) : 0;
            void* memory = lua_newuserdatauv(L, sizeof(InstanceHeader) + sizeof(T) + extra, InstanceUserValues);
            auto* header = new (memory) InstanceHeader();
            header->classKey = key;
            void* storage = static_cast<char*>(memory) + sizeof(InstanceHeader);
            if constexpr (extra != 0)
            {
                std::size_t space = sizeof(T) + extra;
                storage = std::align(alignof(T), sizeof(T), storage, space);
            }
            // The metatable (and with it __gc) is set only once the object exists.
            // Aggregates (ranges) take their members in braces: not every compiler builds them from parentheses.
            T* object;
            if constexpr (std::is_aggregate_v<T> && sizeof...(A) > 1)
                object = new (storage) T{std::forward<A>(args)...};
            else
                object = new (storage) T(std::forward<A>(args)...);
            header->object = object;
            header->luaOwned = true;
            if constexpr (!std::is_trivially_destructible_v<T>)
                header->destroy = &Destroy<T>;
            lua_rotate(L, -2, 1);
            lua_setmetatable(L, -2);
            return object;
        }
    } // namespace detail

    template <class T> const void* ClassKey()
    {
        return &detail::ClassKeyHolder<std::remove_cv_t<T>>::key;
    }
} // namespace luabridge
