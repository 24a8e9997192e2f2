// The guardian: a second copy of this executable, connected by a socket, that gives the
// display back when the program dies without doing so itself (kill -9, a crash). Each
// real mode source tells it what to give back; the last record received wins.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// CompositorLine: KDE Plasma's or Mutter's output, as a SavedOutputMode line (CompositorModes.h).
enum class GuardianSource : uint32_t { XRandr = 1, WlrOutput = 2, CompositorLine = 3 };

// Largest record a source may send.
constexpr size_t GuardianRecordSize = 512;

// Called by a source when it is in use: the guardian is started for it.
void WantDisplayGuardian();
// Records what to give back; changed is true while the display is in a mode of ours.
// Sent at once when the guardian runs, or when it starts.
void TellDisplayGuardian(GuardianSource source, bool changed, const void* data, size_t size);

// Restorers the guardian calls, each in its source's file.
void RestoreXRandrFromRecord(const void* data, size_t size);
void RestoreCompositorOutputFromRecord(const void* data, size_t size);

}  // namespace platform
