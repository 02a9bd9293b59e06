#pragma once
// A bucket sort over a fixed number of depth buckets. Entries are chained per
// bucket with the one inserted last first; traversal yields bucket 0's
// entries first and the last bucket's last. No comparisons between entries.
#include <vector>

class DepthBucketSort {
 public:
  static constexpr int kBucketCount = 4096;

  DepthBucketSort();
  void insert(int bucket, int value);
  // Empty again, keeping the storage for the next sort.
  void clear();

  template <class Visit>
  void traverse(Visit visit) const {
    for (int bucket = 0; bucket < kBucketCount; ++bucket) {
      for (int node = heads[bucket]; node != kEnd; node = nodes[node].next) visit(nodes[node].value);
    }
  }

 private:
  static constexpr int kEnd = -1;
  struct Node {
    int value;
    int next;
  };
  std::vector<int> heads;
  std::vector<Node> nodes;
};
