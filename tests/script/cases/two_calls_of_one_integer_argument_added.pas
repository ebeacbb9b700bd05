program p;
{ Two calls of one integer argument whose results are added or subtracted
  into Result: a sum or difference past 32 bits goes on as a 64-bit integer,
  results of other types take the general way, every call starts with its
  Result empty, a value parameter changed by the callee leaves the caller's
  argument alone, recursion through a var parameter counts every call, and an
  error raised in either call names every level it leaves, after which the
  calls find their own values again }

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;

function Diff(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Diff(n - 1) - Diff(n - 2);
end;

function Big(n: Integer): Integer;
begin
  Result := 2147483647 - n;
end;

function Far(n: Integer): Integer;
begin
  Result := Big(n - 1) + Big(n + 1);
end;

function Same(n: Integer): Integer;
begin
  Result := n;
end;

function Below(n: Integer): Integer;
begin
  Result := Same(n - 1) + Same(n - 2);
end;

function Word(n: Integer): string;
begin
  if n < 1 then Result := 'a'
  else Result := Word(n - 1) + Word(n - 2);
end;

function Half(n: Integer): Integer;
begin
  Result := n / 2;
end;

function Halves(n: Integer): Integer;
begin
  Result := Half(n - 1) + Half(n + 2);
end;

function Fresh(n: Integer): Integer;
begin
  Print(Result);
  if n < 1 then Result := n
  else Result := Fresh(n - 1) + Fresh(n - 2);
end;

function Spend(n: Integer): Integer;
begin
  n := n * 10;
  Result := n;
end;

function Both(n: Integer): Integer;
begin
  Result := Spend(n - 1) + Spend(n + 1);
  Result := Result + n;
end;

function Count(n: Integer; var calls: Integer): Integer;
begin
  calls := calls + 1;
  if n < 2 then Result := n
  else Result := Count(n - 1, calls) + Count(n - 2, calls);
end;

function Second(n: Integer): Integer;
begin
  if n < 0 then Raise('below');
  if n < 1 then Result := 0
  else Result := Second(n - 1) + Second(n - 2);
end;

function CatchFirst: Integer;
begin
  Result := Second(2);
end;

function CatchSecond: Integer;
begin
  Result := Second(1);
end;

var c: Integer;
begin
  Print(Fib(0));
  Print(Fib(2));
  Print(Fib(25));
  Print(Diff(4));
  Print(Diff(7));
  Print(Far(0));
  Print(TypeOf(Far(0)));
  Print(Far(2));
  Print(TypeOf(Far(2)));
  Print(Far(-2147483647));
  Print(TypeOf(Far(-2147483647)));
  Print(Below(-1073741823));
  Print(TypeOf(Below(-1073741823)));
  Print(Word(3));
  Print(Halves(0));
  Print(Fresh(2));
  Print(Both(5));
  c := 0;
  Print(Count(10, c));
  Print(c);
  Print(CallCatch('CatchSecond'));
  Print(CallCatch('CatchFirst'));
  Print(Fib(10));
end.
