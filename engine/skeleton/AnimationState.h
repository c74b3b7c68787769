#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/assets/SkeletonData.h"
#include "engine/core/Event.h"
#include "engine/skeleton/TrackEntry.h"

namespace Engine {

// The animations a skeletal graphic plays, one per track, timed with the lengths of its
// skeleton data. Complete is raised with the entry whenever an animation reaches its end: once
// for one that does not loop (it then holds its last pose until it is replaced or cleared),
// once per round for one that loops. Setting or clearing a track drops its entry without
// completing it.
class AnimationState {
 public:
  using EntryHandle = std::shared_ptr<TrackEntry>;

  void SetData(std::shared_ptr<SkeletonData> data) { data_ = std::move(data); }
  const std::shared_ptr<SkeletonData>& GetData() const { return data_; }

  // Plays the named animation from its start on the track, replacing what played there.
  // Throws Engine::Error for a negative track, no skeleton data or an animation it does not have.
  EntryHandle SetAnimation(int trackIndex, std::string_view animationName, bool loop);
  // None when nothing plays on the track.
  EntryHandle GetCurrent(int trackIndex) const;
  const std::vector<EntryHandle>& GetTracks() const { return tracks_; }
  void ClearTrack(int trackIndex);
  void ClearTracks();

  // Moves every track on by delta seconds, then raises Complete for the entries that reached
  // their end. A handler that fails is logged; the others still run.
  void Update(float delta);

  Event<EntryHandle> Complete;

 private:
  std::shared_ptr<SkeletonData> data_;
  std::vector<EntryHandle> tracks_;  // by track index; none where nothing plays
};

}  // namespace Engine
