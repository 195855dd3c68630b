#pragma once

// A test-only inspector, built into the app only for the end-to-end tests and
// the benchmarks (the test build's quolva-inspectable, or the app configured with
// QUOLVA_TEST_INSPECTOR). It listens on the local socket named by the environment
// variable QUOLVA_INSPECTOR and does nothing when that is unset.
//
// One JSON object per line each way; every answer carries "ok" and, on failure,
// "error". Items are named by objectName; "@window", "@nav" (the navigator) and
// "@top" (the page on top) name the window and the navigation state.
//
//   {"cmd":"state"}                                     window, frames, route, depth, transitioning
//   {"cmd":"find","name":N}                             found, shown, enabled, geometry, class
//   {"cmd":"get","name":N,"prop":"a.b"}                 value (a dotted path through object properties)
//   {"cmd":"wait","name":N[,"prop":P,"equals":V][,"shown":B][,"settled":B][,"frame":B][,"timeout":ms]}
//                                                       met, value, at (ms), frameAt (the next frame's ms)
//   {"cmd":"click","name":N}                            a left click at the item's centre; at (ms)
//   {"cmd":"type","name":N,"text":T}                    a click on the item, then the keys of T (ASCII)
//   {"cmd":"key","name":N,"key":"Return"}               one key on the focused item
//   {"cmd":"shot","path":P[,"quiet":ms]}                a PNG of the window (after the animations)
//   {"cmd":"set-pref","key":K,"text"|"bool"|"int":V}   written through the app's preference store
//   {"cmd":"engine"}                                    the dashboard's engine: running, mode, ports
//   {"cmd":"close"}                                     closes the window, as the window manager would
//
// Times ("at", "frameAt") are milliseconds on one monotonic clock started with
// the inspector, so differences between answers are meaningful.

class QQmlApplicationEngine;

namespace quolva {

void startTestInspector(QQmlApplicationEngine& engine);

} // namespace quolva
