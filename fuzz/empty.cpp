// SPDX-License-Identifier: MIT
// The fuzz and replay programs take all their code from their libraries.
