#pragma once

// The model's stored fields, in declaration order, as one list:
//
//     X(name, setter, Type, initial value, kind, hook)
//
// `AppModel` expands it into the member `name_`, the getter `name()`, the setter, the enumerator
// `Field::name` and the constructor's initial store.
//
// - initial value: an expression the constructor evaluates in list order, with `stored` (the
//   preferences) and `startWatts` (the stored module power) in scope. It is stored directly: no
//   hook runs and nothing is notified.
// - kind: `observed` fields notify `changed` when they take a value unequal to the one held;
//   `plain` fields never notify (and are stored without comparing); `action` fields hold
//   something to run, which has no equality, so every assignment notifies.
// - hook: the member function run after every assignment, equal or not, with the replaced value
//   and whether it differed; `noHook` for none.
#define KC_APP_MODEL_FIELDS(X) \
    /* design, history and selection */ \
    X(document, setDocument, Document, initialDocument(), observed, documentAssigned) \
    X(followingShapes, setFollowingShapes, bool, false, plain, noHook) \
    X(selection, setSelection, std::optional<QUuid>, std::nullopt, observed, selectionAssigned) \
    X(extraSelection, setExtraSelection, ItemIDs, ItemIDs(), observed, noHook) \
    X(keepExtraSelection, setKeepExtraSelection, bool, false, plain, noHook) \
    X(fileURL, setFileURL, std::optional<QUrl>, std::nullopt, observed, noHook) \
    X(undoStack, setUndoStack, DesignHistoryStack, DesignHistoryStack(), plain, noHook) \
    X(redoStack, setRedoStack, DesignHistoryStack, DesignHistoryStack(), plain, noHook) \
    X(lastUndoRecord, setLastUndoRecord, std::optional<Clock::TimePoint>, std::nullopt, plain, noHook) \
    X(applyingUndo, setApplyingUndo, bool, false, plain, noHook) \
    X(designRevision, setDesignRevision, std::uint64_t, 0, observed, noHook) \
    X(savedRevision, setSavedRevision, std::uint64_t, 0, observed, noHook) \
    /* laser choice */ \
    X(profile, setProfile, MachineProfile, ProfileFitting::withLaser(MachineCatalogue::quorvaneV3(), startWatts), \
      observed, noHook) \
    X(laserWatts, setLaserWatts, double, startWatts, observed, laserWattsAssigned) \
    X(settingLaserQuietly, setSettingLaserQuietly, bool, false, observed, noHook) \
    X(askLaserWatts, setAskLaserWatts, bool, false, observed, noHook) \
    /* the link to the laser */ \
    X(connectionState, setConnectionState, ConnectionState, ConnectionState::disconnected(), observed, noHook) \
    X(portPath, setPortPath, std::optional<QString>, std::nullopt, observed, noHook) \
    X(recognised, setRecognised, bool, false, observed, noHook) \
    X(chosenLaserID, setChosenLaserID, std::optional<QString>, stored.string("chosenLaser"), observed, \
      chosenLaserIDAssigned) \
    X(laserSettings, setLaserSettings, std::optional<GrblSettings>, std::nullopt, observed, noHook) \
    X(laserBuildInfo, setLaserBuildInfo, std::optional<QString>, std::nullopt, observed, noHook) \
    X(status, setStatus, std::optional<GrblStatus>, std::nullopt, observed, statusAssigned) \
    /* derived from the status: the controller holds its motion (a pause, or its door) */ \
    X(laserHold, setLaserHold, LaserHold, LaserHold::none, observed, noHook) \
    X(homedThisSession, setHomedThisSession, bool, false, observed, noHook) \
    X(alarmMessage, setAlarmMessage, std::optional<QString>, std::nullopt, observed, noHook) \
    /* a stop was sent and the laser has not yet shown that it took it: nothing new starts */ \
    X(stopAwaitsLaser, setStopAwaitsLaser, bool, false, observed, noHook) \
    /* an Unlock was sent and the laser has not yet answered it within its time: not sent again */ \
    X(unlockAwaitsLaser, setUnlockAwaitsLaser, bool, false, observed, noHook) \
    X(setupWarnings, setSetupWarnings, SetupProblems, SetupProblems(), observed, noHook) \
    /* the job */ \
    X(jobState, setJobState, JobState, JobState::idle(), observed, jobStateAssigned) \
    /* the job shown is one the laser was holding or running when it was connected */ \
    X(leftoverJob, setLeftoverJob, bool, false, observed, noHook) \
    /* the burn's job is being copied to the laser's SD card: nothing burns yet */ \
    X(sendingJob, setSendingJob, bool, false, observed, noHook) \
    /* the laser holds the window's own job by itself (a layer's pause, its own button): why */ \
    X(laserPause, setLaserPause, std::optional<QString>, std::nullopt, observed, noHook) \
    X(awake, setAwake, std::optional<KeepAwake::Activity>, std::nullopt, plain, noHook) \
    X(jobStarted, setJobStarted, std::optional<Clock::TimePoint>, std::nullopt, observed, noHook) \
    X(jobEstimate, setJobEstimate, double, 0.0, observed, noHook) \
    /* how long the job has stood held (paused), so that its time left stands still meanwhile */ \
    X(jobHeldSince, setJobHeldSince, std::optional<Clock::TimePoint>, std::nullopt, plain, noHook) \
    X(jobHeldFor, setJobHeldFor, Clock::Duration, Clock::Duration::zero(), plain, noHook) \
    /* errors, console, sheets */ \
    X(lastError, setLastError, std::optional<QString>, std::nullopt, observed, noHook) \
    X(croppingPhotoID, setCroppingPhotoID, std::optional<QUuid>, std::nullopt, observed, noHook) \
    X(console, setConsole, ConsoleLines, ConsoleLines(), observed, noHook) \
    X(showStartChecklist, setShowStartChecklist, bool, false, observed, noHook) \
    X(whatsNew, setWhatsNew, std::optional<WhatsNewItems>, std::nullopt, observed, noHook) \
    X(showFocusGuide, setShowFocusGuide, bool, false, observed, noHook) \
    X(showAimCalibration, setShowAimCalibration, bool, false, observed, noHook) \
    X(showMyLaser, setShowMyLaser, bool, false, observed, noHook) \
    X(hideAddLaserBanner, setHideAddLaserBanner, bool, false, observed, noHook) \
    /* framing */ \
    X(alwaysFaintFrame, setAlwaysFaintFrame, bool, stored.boolValue("alwaysFaintFrame"), observed, \
      alwaysFaintFrameAssigned) \
    X(faintFrameWarned, setFaintFrameWarned, bool, false, observed, noHook) \
    X(infraredWarned, setInfraredWarned, bool, false, observed, noHook) \
    X(confirmInfrared, setConfirmInfrared, Action, Action(), action, noHook) \
    X(skipFaintWarning, setSkipFaintWarning, bool, stored.boolValue("skipFaintWarning"), observed, \
      skipFaintWarningAssigned) \
    X(faintPower, setFaintPower, double, stored.numberObject("faintPower").value_or(0.25), observed, \
      faintPowerAssigned) \
    X(frameSpeed, setFrameSpeed, double, stored.doubleValue("frameSpeed"), observed, frameSpeedAssigned) \
    X(confirmLaserOn, setConfirmLaserOn, std::optional<LaserOnRequest>, std::nullopt, action, noHook) \
    X(aimOffset, setAimOffset, Point2, Point2(stored.doubleValue("aimOffsetX"), stored.doubleValue("aimOffsetY")), \
      observed, noHook) \
    X(aimMarkAt, setAimMarkAt, std::optional<Point2>, std::nullopt, observed, noHook) \
    /* pictures */ \
    X(showBurnPreview, setShowBurnPreview, bool, true, observed, noHook) \
    X(removingBackground, setRemovingBackground, bool, false, observed, noHook) \
    X(backgroundStatus, setBackgroundStatus, std::optional<QString>, std::nullopt, observed, noHook) \
    X(tourStop, setTourStop, std::optional<TourStop>, std::nullopt, observed, noHook) \
    X(enhancingPhoto, setEnhancingPhoto, bool, false, observed, noHook) \
    X(burnPreviews, setBurnPreviews, BurnPreviews, BurnPreviews(), observed, noHook) \
    X(previewsInFlight, setPreviewsInFlight, PreviewKeys, PreviewKeys(), plain, noHook) \
    /* the open link and the running job's task */ \
    X(connection, setConnection, std::shared_ptr<GrblConnection>, nullptr, observed, noHook) \
    X(jobTask, setJobTask, JobTaskHandle, nullptr, observed, noHook) \
    /* materials and design tools */ \
    X(material, setMaterial, std::optional<QString>, std::nullopt, observed, noHook) \
    X(myMaterials, setMyMaterials, SavedMaterials, loadSavedMaterials(stored), observed, myMaterialsAssigned) \
    X(penPoints, setPenPoints, std::optional<PenPoints>, std::nullopt, observed, noHook) \
    X(penSmooth, setPenSmooth, bool, stored.boolObject("penSmooth").value_or(true), observed, penSmoothAssigned) \
    X(stencilWidth, setStencilWidth, double, stored.numberObject("stencilWidth").value_or(1.5), observed, \
      stencilWidthAssigned) \
    X(stencilPerHole, setStencilPerHole, int, storedStencilPerHole(stored), observed, stencilPerHoleAssigned) \
    X(lastStencil, setLastStencil, std::optional<LastStencil>, std::nullopt, plain, noHook) \
    /* point editing */ \
    X(editingPointsID, setEditingPointsID, std::optional<QUuid>, std::nullopt, observed, editingPointsIDAssigned) \
    X(selectedNodes, setSelectedNodes, NodeRefs, NodeRefs(), observed, noHook) \
    X(selectedSegment, setSelectedSegment, std::optional<SegmentRef>, std::nullopt, observed, noHook) \
    X(editHover, setEditHover, std::optional<Point2>, std::nullopt, plain, noHook) \
    X(editCache, setEditCache, std::optional<EditCache>, std::nullopt, plain, noHook) \
    /* stacked sheets, design mode, traces, files, photos */ \
    X(sheetFilter, setSheetFilter, std::optional<int>, std::nullopt, observed, noHook) \
    X(sheetIssues, setSheetIssues, SheetIssues, SheetIssues(), observed, noHook) \
    X(designMode, setDesignMode, bool, stored.boolValue("designMode"), observed, designModeAssigned) \
    X(traceJobs, setTraceJobs, TraceJobs, TraceJobs(), observed, noHook) \
    X(fitTurnedMaterial, setFitTurnedMaterial, bool, false, observed, noHook) \
    X(askClear, setAskClear, bool, false, observed, noHook) \
    X(pendingDesignFile, setPendingDesignFile, std::optional<QUrl>, std::nullopt, observed, noHook) \
    X(photoEdits, setPhotoEdits, PhotoEditsByItem, PhotoEditsByItem(), observed, noHook) \
    /* alerts and machine state */ \
    X(showDisconnectedAlert, setShowDisconnectedAlert, bool, false, observed, noHook) \
    X(showNotConnectedAlert, setShowNotConnectedAlert, bool, false, observed, noHook) \
    X(isBusy, setIsBusy, bool, false, observed, noHook) \
    X(homing, setHoming, bool, false, observed, noHook) \
    /* rotary (per-laser values are loaded when a profile is applied) */ \
    X(rotaryOn, setRotaryOn, bool, false, observed, rotaryOnAssigned) \
    X(rotaryDiameter, setRotaryDiameter, double, 75.0, observed, rotaryDiameterAssigned) \
    X(showRotarySetup, setShowRotarySetup, bool, false, observed, noHook) \
    X(rotaryLength, setRotaryLength, double, 200.0, observed, rotaryLengthAssigned) \
    X(rotaryParkedAt, setRotaryParkedAt, std::optional<Point2>, std::nullopt, observed, noHook) \
    X(rotaryScanAround, setRotaryScanAround, bool, false, observed, rotaryScanAroundAssigned) \
    X(zAxisMode, setZAxisMode, ZAxisMode, storedZAxisMode(stored), observed, zAxisModeAssigned) \
    X(pausedProgress, setPausedProgress, std::optional<JobState>, std::nullopt, plain, noHook)
