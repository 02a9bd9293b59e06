#include "rendering/DepthBucketSort.h"

DepthBucketSort::DepthBucketSort() : heads(kBucketCount, kEnd) {}

void DepthBucketSort::insert(int bucket, int value) {
  nodes.push_back(Node{value, heads[bucket]});
  heads[bucket] = static_cast<int>(nodes.size()) - 1;
}
