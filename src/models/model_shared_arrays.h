// Copies of one model file share the arrays that play only reads: the rest
// positions and normals, each bone's vertex list, the posing order and
// parents, the material records and each material's corner slots, face
// normals and texture coordinates. They lie together in one block, counted by the models that
// use it, so that thousands of objects made from one file read the same few
// lines instead of each its own.
//
// Whatever writes one of these arrays of a model calls UnshareModelArrays
// on that model first; the other users keep the block as it is.
#pragma once

struct kvnmdl;

// The block of shared arrays and its count of users (opaque).
struct ModelSharedArrays;

// Gives `to`, a record-for-record copy of `from` whose bone records (and
// material records, unless it names from's shared ones already) are its own
// but still name from's arrays, arrays of its own kind:
// those in from's block are shared (to becomes one more user), any other is
// copied for `to` alone. A model without a block has its arrays packed into
// a new block that `to` is the first user of.
void ShareModelArrays(const kvnmdl& from, kvnmdl* to);

// Gives the model its own copy of every array it shares with other models
// and leaves the block to them. Nothing to do when it is the block's only
// user (it may then write the block in place) or has no block.
void UnshareModelArrays(kvnmdl* mdl);

// Lets go of the block: the model's pointers into it become null, and the
// last user frees it. Arrays of the model's own are left to the caller.
void ReleaseSharedModelArrays(kvnmdl* mdl);

// Whether p lies in the block of arrays the model uses (false without one).
bool InSharedModelArrays(const kvnmdl* mdl, const void* p);
