program p;
{ A routine called with one of its parameters plus or minus a constant as
  its only argument, and routines that end by setting Result: a step past
  32 bits goes on as a 64-bit integer, parameters of other types take the
  general way, and a method calling itself sees its own object }
type
  TWalker = class
  private
    FSteps: Integer;
  public
    procedure Start;
    function Walk(n: Integer): Integer;
  end;

procedure TWalker.Start;
begin
  FSteps := 0;
end;

function TWalker.Walk(n: Integer): Integer;
begin
  FSteps := FSteps + 1;
  if n <= 0 then Result := FSteps
  else Result := Walk(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n
  else Result := Fib(n - 1) + Fib(n - 2);
end;

function Deeper(n: Integer): Integer;
begin
  if n < -2147483650 then Result := n
  else Result := Deeper(n - 1);
end;

function Up(n: Integer): Integer;
begin
  if n > 2147483648 then Result := n
  else Result := Up(n + 1);
end;

function Same(n: Integer): Integer;
begin
  Result := n;
end;

function DoubleOf(n: Integer): Integer;
begin
  Result := Same(n) + Same(n);
end;

function OneBelow(n: Integer): Integer;
begin
  Result := Same(n) - Same(1);
end;

var w: TWalker;
begin
  Print(Fib(20));
  Print(Fib(1));
  Print(Fib(-3));
  Print(Fib('5'));
  Print(Fib(2.5));
  Print(Deeper(-2147483647));
  Print(TypeOf(Deeper(-2147483647)));
  Print(Up(2147483646));
  Print(TypeOf(Up(2147483646)));
  Print(Same('x'));
  Print(DoubleOf(3));
  Print(TypeOf(DoubleOf(3)));
  Print(DoubleOf(2147483647));
  Print(TypeOf(DoubleOf(2147483647)));
  Print(OneBelow(-2147483647 - 1));
  Print(TypeOf(OneBelow(-2147483647 - 1)));
  Print(DoubleOf('ab'));
  w := New('TWalker');
  w.Start;
  Print(w.Walk(3));
  Print(w.Walk(1));
end.
