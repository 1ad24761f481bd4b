#pragma once

namespace dmma {

/// Registers the application's component and system types in the host's component factory, so that scene
/// data can name them: "dmma::DroppableSystem", "dmma::Droppable", "dmma::DropTarget", "dmma::ConsumeInput",
/// "dmma::QrSystem" and "dmma::Qr", in that order, each logged at INFO as "Loading Component: %s". The
/// order fixes the order of their type identifiers, and so of the host's passes over the two systems.
///
/// Runs once per process, whoever calls it first: the application object before it builds the scene, and
/// each of these types when one is constructed.
void registerTypes();

} // namespace dmma
