/*
 * Each bucket is a chain of node indices, so inserting never moves an entry.
 */
#include "rendering/DepthBucketSort.h"

#include <algorithm>

DepthBucketSort::DepthBucketSort() : heads(kBucketCount, kEnd) {}

void DepthBucketSort::insert(int bucket, int value) {
  // The bucket's old head becomes the new node's successor.
  nodes.push_back(Node{value, heads[bucket]});
  heads[bucket] = static_cast<int>(nodes.size()) - 1;
}

void DepthBucketSort::clear() {
  std::fill(heads.begin(), heads.end(), kEnd);
  nodes.clear();
}
