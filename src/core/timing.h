#pragma once
// Every wait and interval the client uses, in milliseconds unless named
// otherwise. The defaults are the production values; tests may shorten them
// through Timings() before they start the code under test. Nothing else in
// the client special-cases tests.
namespace lanxi {

struct Timing {
  // Request time-outs (all four of resolve, connect, send and receive).
  int accountRequestMs = 15000;  // start-up, login, registration, recovery, profile
  int hallRequestMs = 3000;      // every other service-hall request
  int pageFetchMs = 15000;       // one-shot page fetch: each phase when no time-out is given
  int inetPageFetchMs = 30000;   // second one-shot page fetch: each phase (it takes no time-out)
  int mailMs = 20000;            // one mail: connect, STARTTLS, login and send together

  // Start-up.
  int updateHandoverMs = 1000;    // after renaming the executable, before the update window
  int leftoverCleanupMs = 100;    // clean-up timer of the login window
  int bannerFetchGapMs = 1;       // banner pictures: pause after each picture's fetch
  int bannerStepMs = 1;           // banner strip: pause between 10-pixel steps
  int bannerPauseMs = 3000;       // banner strip: a picture stands still this long
  int loginHandoverMs = 200;      // after a successful login, before the hall opens
  int secretStoreMs = 10000;      // longest wait for the desktop's secret store (remembered password)

  // Self-update.
  int updateTickMs = 1000;        // update window: progress tick
  int updateConnectMs = 15000;    // package and signature downloads: resolve + connect budget
  int updateStallMs = 30000;      // a download that receives no byte for this long is given up
  int updateDoneMs = 2000;        // "更新完成" stands this long before the restart
  int updateHealthMs = 15000;     // the new executable reports its login window up within this, else it is undone
  int updateDecisionRetryMs = 200;  // an update decision held by a modal window looks again after this

  // Numbers and SMS.
  int releaseGapMs = 200;       // between release / blacklist requests of a batch
  int takeGapMs = 500;          // between two GetPhone requests of a batch take
  int chooserSearchWaitMs = 300;  // project chooser: before a favourites load, after clearing for a search
  int smsPassMs = 5000;         // pause at the end of each polling pass
  int smsRowMs = 100;           // per row of a polling pass
  int smsPollGapMs = 400;       // between marking a row "being polled" and its request
  int smsTimeoutMs = 120000;    // a number waits this long for its SMS
  int attributionPassMs = 500;  // attribution worker: pause after each pass over the list
  int clipboardGuardMs = 2000;  // auto-copy leaves a clipboard the user changed this recently alone
  int keptNumbersWriteMs = 0;   // the kept numbers list is written this long after a change of the list

  // List pages.
  int loadAnimationStepMs = 100;         // progress steps of a list load
  int publicDockingAnimationStepMs = 80;  // progress steps of the public docking load

  // Payments and balance.
  int paymentQrWaitMs = 50;
  int paymentPollMs = 3000;
  int paymentPolls = 30;
  int paymentPageIdleMs = 10000;  // payment page server: a browser connection silent this long is dropped
  int balanceMinMs = 7000;
  int balanceMaxMs = 19000;

  // Settings store retries.
  int storeRetryMs = 1;
  int storeReads = 100;
  int storeWrites = 99;
};

// The process-wide table.
Timing& Timings();

}  // namespace lanxi
