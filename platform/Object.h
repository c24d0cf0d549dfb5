#pragma once

#include <cstdint>
#include <vector>

namespace tiravel {

// Identity of a runtime object: a slot index plus the generation of that slot. A slot is reused after
// its object is destroyed, but with a new generation, so an old id never resolves to a newer object.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(ObjectId, ObjectId) = default;
};

class Object;

// Table of live objects. Main thread only, like everything the engine runs. Resolving an id is one
// indexed read and a comparison of generations, no search.
class ObjectRegistry {
  public:
    static ObjectId Register(Object* object);
    static void Unregister(ObjectId id);
    static bool IsLive(ObjectId id) {
        return id.index < slots_.size() && slots_[id.index].generation == id.generation;
    }
    static Object* Resolve(ObjectId id) { return IsLive(id) ? slots_[id.index].object : nullptr; }
    static std::size_t LiveCount() { return slots_.empty() ? 0 : slots_.size() - 1 - freeSlots_.size(); }

  private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    // Slot 0 stays empty, and a default id (generation 0) matches no slot, so it never resolves. Both
    // tables start empty (constant-initialised), so objects made during static initialisation are safe.
    static inline std::vector<Slot> slots_;
    static inline std::vector<std::uint32_t> freeSlots_;
};

// Base of everything a handle can point at (game objects and their components).
class Object {
  public:
    Object() : id_(ObjectRegistry::Register(this)) {}
    virtual ~Object() { Release(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    bool IsAlive() const { return alive_; }

  protected:
    friend class Engine;
    // Handles to this object read as absent from now on; the memory may live a little longer.
    void Release() {
        if (alive_) {
            alive_ = false;
            ObjectRegistry::Unregister(id_);
        }
    }

  private:
    ObjectId id_;
    bool alive_ = true;
};

// A weak reference: reading it after its object was destroyed gives nullptr, never a dangling pointer.
template <class T>
class Handle {
  public:
    Handle() = default;
    // Qualified: a game class may have a field of its own named id.
    Handle(T* target)
        : target_(target), id_(target ? target->Object::id() : ObjectId{}) {}  // NOLINT: implicit by design
    // A view of `target` that lives as long as `lifetime`: for an interface an object implements.
    Handle(T* target, const Object& lifetime) : target_(target), id_(lifetime.id()) {}

    T* Get() const { return target_ && ObjectRegistry::IsLive(id_) ? target_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Handle& other) const { return Get() == other.Get(); }
    void Reset() { *this = Handle(); }

  private:
    T* target_ = nullptr;
    ObjectId id_;
};

}  // namespace tiravel
