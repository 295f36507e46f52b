// The 1-based arrays of the simulation state: block arrays of the shape of the grid,
// arrays of their own sizes (faces, wells, layers), sized at start-up and never in the time loop.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <vector>

#include "state/real.h"

namespace quelm::inline QUELM_PRECISION_NS {

// The I and J sizes of a grid's block arrays: the linear index of block (I, J, K), I fastest,
// then J, then K. Every block array of a state has the state's shape, so a loop forms a block's
// index once and reads all its arrays there; held in address width, with the layer size
// precomputed.
struct BlockShape {
  long ni = 0, nj = 0;
  long nij = 0;  // ni nj
  long index(int i, int j, int k) const { return (i - 1) + ni * (j - 1) + nij * (k - 1); }
};

// 1-based three-index array of one value per block (NX x NY x NK, NK = NZ or a multiple of it),
// I fastest, then J, then K, contiguous; sized only at start-up, never in the time loop. It is
// read by (I, J, K) or, in the hot loops, at a linear index of its shape.
template <class T>
struct BlockArray3 {
  std::vector<T> v;
  BlockShape shape;
  int nk = 0;
  void resize(int si, int sj, int sk) {
    shape = {si, sj, long(si) * sj};
    nk = sk;
    v.assign(
        static_cast<std::size_t>(si) * static_cast<std::size_t>(sj) * static_cast<std::size_t>(sk),
        T{});
  }
  int ni() const { return static_cast<int>(shape.ni); }
  int nj() const { return static_cast<int>(shape.nj); }
  int index(int i, int j, int k) const { return static_cast<int>(shape.index(i, j, k)); }
  T& operator[](long c) {
    assert(c >= 0 && static_cast<std::size_t>(c) < v.size());
    return v.data()[c];
  }
  const T& operator[](long c) const {
    assert(c >= 0 && static_cast<std::size_t>(c) < v.size());
    return v.data()[c];
  }
  T& operator()(int i, int j, int k) {
    assert(i >= 1 && i <= ni() && j >= 1 && j <= nj() && k >= 1 && k <= nk);
    return v.data()[shape.index(i, j, k)];
  }
  const T& operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= ni() && j >= 1 && j <= nj() && k >= 1 && k <= nk);
    return v.data()[shape.index(i, j, k)];
  }
  void fill(T value) { std::fill(v.begin(), v.end(), value); }
};

// 1-based three-index array of its own sizes NI x NJ x NK (the x and y face arrays), I fastest.
template <class T>
struct Array3 {
  std::vector<T> v;
  int ni = 0, nj = 0, nk = 0;  // sizes in I, J, K
  void resize(int si, int sj, int sk) {
    ni = si;
    nj = sj;
    nk = sk;
    v.assign(
        static_cast<std::size_t>(si) * static_cast<std::size_t>(sj) * static_cast<std::size_t>(sk),
        T{});
  }
  int index(int i, int j, int k) const { return (i - 1) + ni * ((j - 1) + nj * (k - 1)); }
  T& operator()(int i, int j, int k) {
    assert(i >= 1 && i <= ni && j >= 1 && j <= nj && k >= 1 && k <= nk);
    return v[static_cast<std::size_t>(index(i, j, k))];
  }
  const T& operator()(int i, int j, int k) const {
    assert(i >= 1 && i <= ni && j >= 1 && j <= nj && k >= 1 && k <= nk);
    return v[static_cast<std::size_t>(index(i, j, k))];
  }
  void fill(T value) { std::fill(v.begin(), v.end(), value); }
};

// 1-based two-index array (well and layer, layer and component, ...), first index fastest.
template <class T>
struct Array2 {
  std::vector<T> v;
  int n1 = 0, n2 = 0;
  void resize(int s1, int s2) {
    n1 = s1;
    n2 = s2;
    v.assign(static_cast<std::size_t>(s1) * static_cast<std::size_t>(s2), T{});
  }
  T& operator()(int a, int b) {
    assert(a >= 1 && a <= n1 && b >= 1 && b <= n2);
    return v[static_cast<std::size_t>((a - 1) + n1 * (b - 1))];
  }
  const T& operator()(int a, int b) const {
    assert(a >= 1 && a <= n1 && b >= 1 && b <= n2);
    return v[static_cast<std::size_t>((a - 1) + n1 * (b - 1))];
  }
  void fill(T value) { std::fill(v.begin(), v.end(), value); }
};

// 1-based one-index array.
template <class T>
struct Array1 {
  std::vector<T> v;
  void resize(int n) { v.assign(static_cast<std::size_t>(n), T{}); }
  T& operator()(int a) {
    assert(a >= 1 && a <= static_cast<int>(v.size()));
    return v[static_cast<std::size_t>(a - 1)];
  }
  const T& operator()(int a) const {
    assert(a >= 1 && a <= static_cast<int>(v.size()));
    return v[static_cast<std::size_t>(a - 1)];
  }
  void fill(T value) { std::fill(v.begin(), v.end(), value); }
};

}  // namespace quelm::inline QUELM_PRECISION_NS
