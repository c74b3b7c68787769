/*
 * Keeps at most one playing entry per track and moves their clocks. SetAnimation looks the name up
 * in the skeleton data and copies the length into a fresh entry shared with the caller; Update
 * works from that copy, so the data is consulted only when an animation is set. Update first moves
 * the tracks and collects the entries that ended, then raises Complete for them in track order.
 */
#include "engine/skeleton/AnimationState.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/core/Error.h"
#include "engine/core/Log.h"

namespace Engine {

AnimationState::EntryHandle AnimationState::SetAnimation(int trackIndex, std::string_view animationName, bool loop) {
  if (trackIndex < 0) throw Error(Log::Format("AnimationState.SetAnimation: track {0} is negative", trackIndex));
  if (!data_)
    throw Error("AnimationState.SetAnimation: no skeleton data to find animation '" + std::string(animationName) +
                "' in");
  const SkeletonData::Animation* animation = data_->FindAnimation(animationName);
  if (!animation)
    throw Error("AnimationState.SetAnimation: skeleton data '" + data_->GetName() + "' has no animation '" +
                std::string(animationName) + "'");
  auto entry = std::make_shared<TrackEntry>();
  entry->trackIndex = trackIndex;
  entry->animationName = animation->name;
  entry->animationEnd = animation->length;
  entry->loop = loop;
  // Setting track 3 on an empty state leaves slots 0 to 2 null, so GetCurrent can return null
  // inside the range and Update has to skip empty slots.
  if (static_cast<size_t>(trackIndex) >= tracks_.size()) tracks_.resize(static_cast<size_t>(trackIndex) + 1);
  tracks_[static_cast<size_t>(trackIndex)] = entry;
  return entry;
}

AnimationState::EntryHandle AnimationState::GetCurrent(int trackIndex) const {
  if (trackIndex < 0 || static_cast<size_t>(trackIndex) >= tracks_.size()) return nullptr;
  return tracks_[static_cast<size_t>(trackIndex)];
}

void AnimationState::ClearTrack(int trackIndex) {
  if (trackIndex >= 0 && static_cast<size_t>(trackIndex) < tracks_.size())
    tracks_[static_cast<size_t>(trackIndex)] = nullptr;
}

void AnimationState::ClearTracks() { tracks_.clear(); }

void AnimationState::Update(float delta) {
  // Holds shared handles, so an entry already collected still gets its Complete when an earlier
  // handler clears or replaces its track.
  std::vector<EntryHandle> completed;
  for (const auto& entry : tracks_) {
    if (!entry) continue;
    float before = entry->trackTime;
    entry->trackTime += delta;
    float end = entry->animationEnd;
    bool reached;
    // trackTime runs on past the end, so the completions check is what keeps this to one report.
    // For a loop of length 2 going from 1.5 to 6.5, the rounds go from 0 to 3 and count as one
    // completion.
    if (!entry->loop)
      reached = entry->completions == 0 && entry->trackTime >= end;
    else if (end <= 0)
      reached = true;  // an empty looping animation ends on every update
    else
      // Once per update however many rounds a long step covers.
      reached = std::floor(entry->trackTime / end) > std::floor(before / end);
    if (reached) {
      ++entry->completions;
      completed.push_back(entry);
    }
  }
  // Raised after every track moved, so a handler may set or clear tracks freely.
  for (const auto& entry : completed)
    for (const auto& handler : Complete.Callbacks()) {
      try {
        handler(entry);
      } catch (const std::exception& e) {
        Log::ErrorFormat("AnimationState: a completion handler of '{0}' failed: {1}", entry->animationName, e.what());
      }
    }
}

}  // namespace Engine
