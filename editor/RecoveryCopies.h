#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace EDITOR
{
    // Where the unsaved documents of an editor ended without asking (by a signal), or discarded by the
    // user while their saves stood refused (DockView), are kept: never over the user's files, each
    // ending in a folder of its own under "<roaming user folder>/Recovery", each copy a normal file
    // with its document's name that the user can copy over the original.
    namespace RecoveryCopies
    {
        inline constexpr const char* FolderName = "Recovery";
        // Lists, in each ending's folder, the copies and the files they were made from: one
        // "<copy's name>\t<original's path>" line each.
        inline constexpr const char* IndexName = "Originals.txt";

        // "<roaming user folder>/Recovery"; empty when there is no per-user folder.
        std::optional<std::filesystem::path> Folder();

        // One unsaved document: its name as the user knows it, its file, and the text its save would write.
        struct Document
        {
            std::string name;
            std::filesystem::path original;
            std::string text;
        };

        // What became of one document: the copy written, or why there is none.
        struct Kept
        {
            std::filesystem::path copy;
            std::string error;
        };

        // Writes each document into a new folder under `folder`, named after the local time
        // ("2026-12-16_08-30-05", "-2", "-3", ... when one of that name is there): an older copy is
        // never written over. Each copy is written beside its place and renamed there; two
        // documents of one name are "Garden.json" and "Garden-2.json". The index is written last.
        // One result per document, in order.
        std::vector<Kept> Write(const std::filesystem::path& folder, const std::vector<Document>& documents);

        // A copy kept from an earlier ending, with the file it was made from (empty when the index
        // does not say).
        struct Found
        {
            std::filesystem::path copy;
            std::filesystem::path original;
        };
        // Every copy under `folder`, oldest ending first; unfinished writes and the indexes are not copies.
        std::vector<Found> List(const std::filesystem::path& folder);

        // Logs, at the editor's start, which copies there are and how to take one back; nothing when
        // there are none. Returns what the start shows until the user dismisses it (how many copies,
        // where, how to take one back), or nothing.
        std::string Tell(const std::filesystem::path& folder);
    } // namespace RecoveryCopies
} // namespace EDITOR
