// The GraphQL documents under the names the rest of the client uses. A name
// drops the Classroom/Student prefix of the operation it holds; the class
// session query is CLASS_SESSION.

export type * from '../generated/gql/graphql';

export {
  // Session and sign-in
  ClassroomMeDocument as ME,
  ClassroomSchoolByCodeDocument as SCHOOL_BY_CODE,
  ClassroomSchoolByHostDocument as SCHOOL_BY_HOST,
  ClassroomLoginDocument as LOGIN,
  ClassroomCompleteFirstPasswordDocument as COMPLETE_FIRST_PASSWORD,
  ClassroomResolveDeviceLimitDocument as RESOLVE_DEVICE_LIMIT,
  ClassroomLogoutDocument as LOGOUT,
  // Join by link
  ClassroomRedeemJoinLinkDocument as REDEEM_JOIN_LINK,
  ClassroomJoinLinkStatusDocument as JOIN_LINK_STATUS,
  // Home
  ClassroomMyDayDocument as MY_DAY,
  ClassroomMyCardSummaryDocument as MY_CARD_SUMMARY,
  StudentSavedWorksDocument as SAVED_WORKS,
  // Room entry and class
  ClassroomRoomEntryDocument as ROOM_ENTRY,
  ClassroomJoinSessionDocument as JOIN_SESSION,
  ClassroomJoinLobbyDocument as JOIN_LOBBY,
  ClassroomLeaveLobbyDocument as LEAVE_LOBBY,
  ClassroomSessionDocument as CLASS_SESSION,
  ClassroomLeaveSessionDocument as LEAVE_SESSION,
  ClassroomBoardUiLevelDocument as BOARD_UI_LEVEL,
  ClassroomNetworkProbeDocument as NETWORK_PROBE,
  StudentReportClassViewDocument as REPORT_CLASS_VIEW,
  // Hands, speaking turns, microphone and reactions
  ClassroomRaisedHandsDocument as RAISED_HANDS,
  ClassroomRaiseHandDocument as RAISE_HAND,
  ClassroomLowerHandDocument as LOWER_HAND,
  ClassroomPinHandDocument as PIN_HAND,
  ClassroomLeaveStageDocument as LEAVE_STAGE,
  ClassroomSendReactionDocument as SEND_REACTION,
  ClassroomReportSpeakTurnDocument as REPORT_SPEAK_TURN,
  ClassroomReportMicStateDocument as REPORT_MIC_STATE,
  // Activities, quick checks, quizzes and stars
  ClassroomSessionActivitiesDocument as SESSION_ACTIVITIES,
  ClassroomAnswerQuickCheckDocument as ANSWER_QUICK_CHECK,
  ClassroomQuizRunDocument as QUIZ_RUN,
  ClassroomSaveQuizAnswerDocument as SAVE_QUIZ_ANSWER,
  ClassroomSubmitQuizDocument as SUBMIT_QUIZ,
  // Chat
  StudentChatMessagesDocument as CHAT_MESSAGES,
  StudentChatContactsDocument as CHAT_CONTACTS,
  StudentPostChatMessageDocument as POST_CHAT_MESSAGE,
  StudentEditChatMessageDocument as EDIT_CHAT_MESSAGE,
  StudentRecallChatMessageDocument as RECALL_CHAT_MESSAGE,
  // Groups and breakout rooms
  StudentMyGroupDocument as MY_GROUP,
  StudentEnterGroupRoomDocument as ENTER_GROUP_ROOM,
  StudentLeaveToMainDocument as LEAVE_TO_MAIN,
  StudentDeclineGroupInviteDocument as DECLINE_GROUP_INVITE,
  StudentChooseGroupDocument as CHOOSE_GROUP,
  StudentSubmitGroupWorkDocument as SUBMIT_GROUP_WORK,
  RaiseGroupHandDocument as RAISE_GROUP_HAND,
  RequestPresentDocument as REQUEST_PRESENT,
  StudentReportSpeakingDocument as REPORT_SPEAKING,
  StudentShareViewTokenDocument as SHARE_VIEW_TOKEN,
  // Screen sharing
  StudentStartScreenShareDocument as START_SCREEN_SHARE,
  StudentStopScreenShareDocument as STOP_SCREEN_SHARE,
  // Board
  StudentSessionBoardDocument as SESSION_BOARD,
  StudentBoardDocument as BOARD,
  StudentBoardTabsDocument as BOARD_TABS,
  StudentEnsureWorkspaceDocument as ENSURE_WORKSPACE,
  StudentMarkWorkDoneDocument as MARK_WORK_DONE,
  StudentBoardUploadUrlDocument as BOARD_UPLOAD_URL,
  StudentCompleteBoardUploadDocument as COMPLETE_BOARD_UPLOAD,
  StudentImageQuotaDocument as IMAGE_QUOTA,
  ClassroomMyMathTemplatesDocument as MY_MATH_TEMPLATES,
  ClassroomSaveMathTemplateDocument as SAVE_MATH_TEMPLATE,
  ClassroomDeleteMathTemplateDocument as DELETE_MATH_TEMPLATE,
  // Focus
  ClassroomReportFocusStateDocument as REPORT_FOCUS_STATE,
  // Session review
  ClassroomMySessionRecordDocument as MY_SESSION_RECORD,
  ClassroomSessionReviewItemsDocument as SESSION_REVIEW_ITEMS,
  ClassroomSessionReviewUrlDocument as SESSION_REVIEW_URL,
  StudentSessionReviewDocument as SESSION_REVIEW,
  ClassroomSessionRecordDocument as SESSION_RECORD,
  ClassroomStudentSessionRecordDocument as STUDENT_SESSION_RECORD,
  // In the bundle, never sent by a student client
  ClassroomLobbyDocument as LOBBY,
  ClassroomRosterDocument as ROSTER,
  ClassroomAdmitDocument as ADMIT,
  ClassroomEndSessionDocument as END_SESSION,
  ClassroomSessionCardSummaryDocument as SESSION_CARD_SUMMARY,
  StudentPastSessionBoardsDocument as PAST_SESSION_BOARDS,
  StudentSessionReviewSummaryDocument as SESSION_REVIEW_SUMMARY,
} from '../generated/gql/graphql';
