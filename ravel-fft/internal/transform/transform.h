// File: ravel-fft/internal/transform/transform.h
//
// The transform package of the FFT library: the portable power-of-two
// transforms that plans run besides the codelets and the general kernels.
//
//   decompose.h        the recursive strategy's splitting plan
//                      (DecomposeStrategy, PlanDecomposition,
//                      ScratchSizeRecursive)
//   combine.h          its twiddle table (TwiddleFactorsRecursive) and the
//                      radix-2/4/8/general combine steps
//   recursive.h        the recursive transform (RecursiveForward,
//                      RecursiveInverse), leaves run through the codelet
//                      registry or the portable radix-2 transform
//   packed_stockham.h  the packed radix-4 Stockham transform
//                      (ForwardStockhamPacked, InverseStockhamPacked) and its
//                      table (PackedTwiddles, ComputePackedTwiddles,
//                      PackedStockhamEnabled)
//
// Conventions: forward X[k] = sum_j x[j] exp(-2 pi i jk/n); the inverse uses
// the + sign and is scaled by 1/n. Both precisions (Complex64, Complex128)
// share one implementation. Tables and trees are built at plan time (they
// allocate) and are read-only afterwards, so any number of transforms may
// share them; the transforms allocate nothing, take no lock and write only
// dst and their scratch.
#ifndef RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_H_
#define RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_H_

#include "ravel-fft/internal/transform/combine.h"
#include "ravel-fft/internal/transform/decompose.h"
#include "ravel-fft/internal/transform/packed_stockham.h"
#include "ravel-fft/internal/transform/recursive.h"

#endif  // RAVEL_FFT_INTERNAL_TRANSFORM_TRANSFORM_H_
