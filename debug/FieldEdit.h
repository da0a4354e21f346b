#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The one rule of every typed field in the editor and the property inspector: what is typed is
// applied when the edit ends by Return, Tab, a click elsewhere or Ctrl+S (which ends the edit
// first), and dropped only by Escape; an edit that ends holding what the field held when it was
// taken changes nothing. Main thread, inside an ImGui frame.
//
// A field is used as
//     EDITOR::FieldEdit edit(ImGui::GetID(label), &value, sizeof value); // before its widget
//     ImGui::DragFloat(label, &value);
//     if (edit.End(ImGui::IsItemActive()))                              // right after it
//         markTheDocument();
//
// The edit is followed by the field's key (the widget's id, or its label's id for a widget of
// several parts), never by its storage: a window may rebuild the value it hands the widget every
// frame (a copy of what a save writes, a number read from a script's table), and what was typed
// stays in that copy until the edit ends, when End reports it once.
namespace EDITOR
{
    class FieldEdit
    {
    public:
        // How the parts of a widget of several (a vector's X and Y) are judged: each as a value of its
        // own (Tab from X to Y takes X), or together (a pair typed one part at a time, taken when the
        // keyboard leaves the widget).
        enum class Parts
        {
            Apart,
            Together,
        };

        // Plain bytes (a number, a vector of floats).
        FieldEdit(unsigned int key, void* value, std::size_t size, Parts parts = Parts::Apart);
        // A text.
        FieldEdit(unsigned int key, std::string& text, Parts parts = Parts::Apart);
        FieldEdit(const FieldEdit&) = delete;
        FieldEdit& operator=(const FieldEdit&) = delete;

        // After the widget, with whether it (or one of its parts) has the keyboard or the mouse now.
        // True once, when the edit ends (not by Escape) holding another value than when the field
        // was taken: the value is then in the storage. Escape puts back the value it was taken with.
        bool End(bool active);

        // The value the field held when its edit began (this frame's value when none is under way),
        // as bytes or text: a refused entry goes back to it.
        const std::string& Taken() const;
        // True the first time it is asked during one edit of this field: a refusal is told once.
        bool FirstTelling();

        // Fields whose widgets are drawn inside the scope belong to `owner` (a document's saved
        // flag, a window) in the current ImGui window; scopes nest, the outermost one wins.
        class Scope
        {
        public:
            explicit Scope(const void* owner);
            ~Scope();
            Scope(const Scope&) = delete;
            Scope& operator=(const Scope&) = delete;
        };

        // An edit of one of the owner's fields in the current window that lost the keyboard without
        // its field being drawn since (a click elsewhere that hid it): true once when it ended with
        // another value than it was taken with. Only a field whose storage is the document's own keeps
        // that value (a copy rebuilt every frame is not drawn to take it).
        static bool EndedUnseen(const void* owner);

        // Fields drawn inside it are typed into the `holder`'s document (the host draws each editor
        // window's contents inside one); holders nest, the innermost one wins.
        class Holder
        {
        public:
            explicit Holder(const void* holder);
            ~Holder();
            Holder(const Holder&) = delete;
            Holder& operator=(const Holder&) = delete;

        private:
            const void* outer;
        };

        // True while a field of the holder's holds typed text that no ended edit has taken yet (its
        // window hidden before it was drawn again): a change of the document, though not marked yet.
        static bool Pending(const void* holder);

        // The holder let go of its document (reloaded from its file, or closed): what was typed into its
        // fields and not taken yet goes with it, never into the document shown in its place.
        static void Drop(const void* holder);

        // Counts the edits that ended with a change (End or EndedUnseen reporting true): the host
        // closes a window's undo step at such an end even when the keyboard went on to another
        // field (Tab), so the next widget's edit is a step of its own.
        static std::uint64_t EndedWithAChange();

    private:
        void Write(const std::string& value);
        std::string Read() const;

        unsigned int key;
        Parts parts = Parts::Apart;
        void* bytes = nullptr;
        std::size_t size = 0;
        std::string* text = nullptr;
        std::string before;
    };
} // namespace EDITOR
